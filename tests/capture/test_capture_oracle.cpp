// SPDX-License-Identifier: GPL-3.0-or-later
// Captures as numpy and pandas read them: the codes come back, and each
// volts value is exactly numpy's own code * 2 * vref / (gain * 2**23).
#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "capture/capture.h"
#include "capture_samples.h"
#include "files/whole_file.h"
#include "numbers/format.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::test;

namespace {

// capture_oracle.py's exit status when the reader's module is missing.
constexpr int kModuleMissing = 3;

// Writes a capture file and runs the configured Python script on it, passing the reader name,
// path, gain and Vref. The script prints one row per result: the code, the volts the reader
// returned and numpy's own volts.
class CaptureOracleTest final : public QObject {
    Q_OBJECT
private slots:
    // Each reader is paired with each of the four scale settings, giving eight rows.
    void numpyAndPandasReadTheSameBlock_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<int>("gain");
        QTest::addColumn<double>("vref");
        struct Setting {
            const char* name;
            int gain;
            double vref;
        };
        const Setting settings[] = {{"gain 1, Vref 2.5", 1, 2.5},
                                    {"gain 64, Vref 3.3", 64, 3.3},
                                    {"gain 8, Vref 1.234567", 8, 1.234567},
                                    {"gain 2, Vref 2.048", 2, 2.048}};
        for (const char* reader : {"numpy", "pandas"}) {
            for (const Setting& setting : settings) {
                QTest::addRow("%s, %s", reader, setting.name)
                    << QString(reader) << setting.gain << setting.vref;
            }
        }
    }
    void numpyAndPandasReadTheSameBlock() {
        QFETCH(QString, reader);
        QFETCH(int, gain);
        QFETCH(double, vref);
        // An empty configured interpreter path fails the test instead of skipping it, so a missing
        // numpy cannot pass unnoticed.
        if (QStringLiteral(ORVELLIN_TEST_PYTHON).isEmpty()) {
            QFAIL("no Python 3 with numpy was found at configuration: install python3-numpy");
        }
        // Adds the extreme codes, zero, plus and minus one, and 168 to the spread codes, for 2006
        // results in all.
        capture::Capture capture{{}, spreadCodes(2000, unsigned(gain))};
        capture.codes.insert(capture.codes.end(), {-8388608, 8388607, 0, -1, 1, 168});
        capture.info.scale = {gain, 1000.0, vref};

        QTemporaryDir folder;
        const std::string path =
            QDir::toNativeSeparators(folder.filePath("capture.csv")).toStdString();
        files::WholeFile file(path);
        // Both the write and the commit must succeed before the script runs, so it reads the
        // complete file.
        QVERIFY2(file.write(captureText(capture)) && file.commit(), file.error().c_str());

        QProcess python;
        python.start(ORVELLIN_TEST_PYTHON,
                     {ORVELLIN_CAPTURE_ORACLE, reader, QString::fromStdString(path),
                      QString::number(gain), QString::fromStdString(numbers::shortestText(vref))});
        // waitForFinished returns false after the 120-second timeout or when the process cannot
        // start; errorString then explains which.
        QVERIFY2(python.waitForFinished(120000), qPrintable(python.errorString()));
        const QString output = QString::fromUtf8(python.readAllStandardOutput());
        // Only the pandas half may be skipped for a missing module. The same exit status from the
        // numpy half fails the check below.
        if (python.exitCode() == kModuleMissing && reader == "pandas") {
            QSKIP(qPrintable("pandas is not installed, its half is not run: " + output.trimmed()));
        }
        QVERIFY2(python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0,
                 qPrintable(output + python.readAllStandardError()));

        const QStringList rows = output.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), qsizetype(capture.codes.size()));
        QList<int> codes;
        for (const QString& row : rows) {
            const QStringList fields = row.split(',');
            QCOMPARE(fields.size(), 3);
            codes << fields[0].toInt();
            // The two volts fields are compared as text, so they must print identically, not
            // merely come close.
            QVERIFY2(fields[1] == fields[2], qPrintable("volts read differ from numpy's: " + row));
        }
        // The codes must come back in file order, one per row.
        QCOMPARE(codes, codesOf(capture));
    }
};

ORV_REGISTER_TEST(CaptureOracleTest);

}  // namespace

#include "test_capture_oracle.moc"
