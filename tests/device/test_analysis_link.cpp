// SPDX-License-Identifier: GPL-3.0-or-later
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <cmath>

#include "acquisition_fixture.h"
#include "analysis_view/analysis_window.h"
#include "capture/capture.h"
#include "capture/data_files.h"
#include "files/whole_file.h"
#include "test_registry.h"
#include "working_folder.h"

using namespace orv;
using namespace orv::app;
using namespace orv::capture;
using namespace orv::files;
using namespace orv::converter;

namespace {

struct AnalysisFixture : test::AcquisitionFixture {
    analysis_view::AnalysisWindow* analysis() { return window.analysisWindow(); }
    QString figure(const char* name) {
        for (auto* field : analysis()->findChildren<QLineEdit*>()) {
            if (field->accessibleName() == QLatin1String(name)) {
                return field->text();
            }
        }
        return QStringLiteral("<no field %1>").arg(QLatin1String(name));
    }
    QString setting(const char* list) {
        return analysis()->findChild<QComboBox*>(QLatin1String(list))->currentText();
    }
    QString origin() { return analysis()->findChild<QLabel*>("origin")->text(); }
    // "Save Capture…" in the Analysis window, answered with `path`; the
    // capture read back.
    CaptureReading saveCapture(const QString& path) {
        prompts.fileAnswers.push_back(path.toStdString());
        QTest::mouseClick(analysis()->findChild<QPushButton*>("saveCapture"), Qt::LeftButton);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return {std::nullopt, "no file " + path.toStdString()};
        }
        return readCapture(file.readAll().toStdString());
    }
};

}  // namespace

class AnalysisLinkTest : public QObject {
    Q_OBJECT
private slots:
    // The button goes where the panel's layout left room: inside the panel,
    // over no other control.
    void buttonSitsInFreeSpace() {
        test::AcquisitionFixture f;
        auto* button = f.control<QPushButton>("analysisButton");
        QVERIFY(button);
        QCOMPARE(button->text(), QString("Analysis"));
        QVERIFY(f.panel()->rect().contains(button->geometry()));
        for (auto* child : f.panel()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child != button && child->isVisible()) {
                QVERIFY2(!child->geometry().intersects(button->geometry()),
                         qPrintable(child->objectName()));
            }
        }
    }

    // The window shows the settings the block was collected with, even after
    // a later Write changed the gain, and when its collection started.
    void opensOnTheChartBlockWithItsSettings() {
        AnalysisFixture f;
        f.evm.setRegister(ADCON, 0x22);
        f.evm.setRegister(DRATE, 0x82);
        f.click("readButton");
        f.clock.setLocalTime(
            {.year = 2026, .month = 12, .day = 11, .hour = 14, .minute = 5, .second = 9});
        f.collect("200");
        f.choose("gainList", 0);
        f.write();
        QCOMPARE(f.data().image[ADCON] & 0x07, 0);

        QVERIFY(!f.analysis());
        f.click("analysisButton");
        QVERIFY(f.analysis() && f.analysis()->isVisible());
        QCOMPARE(f.figure("Samples"), QString("200"));
        QCOMPARE(f.setting("gain"), QString("4"));
        QCOMPARE(f.setting("dataRate"), QString("100 SPS"));
        QCOMPARE(f.origin(), QString("Collected 2026-12-11 14:05:09"));
    }

    // One window, from the button or the menu, following every block on
    // the chart while it is open: a new collection, a profile that empties
    // the chart. A failed collection keeps the chart's block, and so does
    // the window.
    void followsTheChartWhileOpen() {
        AnalysisFixture f;
        f.window.OnSysCommand(kSysAnalysis);
        analysis_view::AnalysisWindow* window = f.analysis();
        QVERIFY(window && window->isVisible());
        QCOMPARE(f.figure("Samples"), QString());

        f.collect("300");
        QCOMPARE(f.figure("Samples"), QString("300"));
        f.evm.setFault({.kind = sim::FaultKind::BadChecksum, .items = {5}});
        f.collect("50");
        QCOMPARE(f.figure("Samples"), QString("300"));
        f.evm.setFault({});

        f.click("analysisButton");
        QCOMPARE(f.analysis(), window);

        QTemporaryDir folder;
        const QString profile = folder.filePath("p.ini");
        f.panel()->SaveProfile(profile.toStdString());
        f.panel()->LoadProfile(profile.toStdString());
        QCOMPARE(f.figure("Samples"), QString());
        QVERIFY(f.data().block.capture.info.port.empty());
        QVERIFY(!f.data().block.capture.info.registers);
    }

    // The collected block saved from the window is the chart's block with
    // everything its collection knew: the registers it started with, the
    // port's full name, its start in UTC, its settings. The capture is
    // proposed in the dialogs' folder under the start's local stamp.
    void savesTheChartBlockAsACapture() {
        AnalysisFixture f;
        f.evm.setRegister(ADCON, 0x22);
        f.evm.setRegister(DRATE, 0x82);
        f.click("readButton");
        f.clock.setLocalTime(
            {.year = 2026, .month = 12, .day = 11, .hour = 14, .minute = 5, .second = 9});
        f.clock.setUtcTime(
            {.year = 2026, .month = 12, .day = 11, .hour = 13, .minute = 5, .second = 9});
        f.collect("200");
        f.clock.setUtcTime({});
        f.click("analysisButton");
        QTemporaryDir folder;
        const CaptureReading read =
            f.saveCapture(QDir::toNativeSeparators(folder.filePath("block.csv")));

        QCOMPARE(f.prompts.fileChoices.back().request.initialPath,
                 test::workingFolder() + "ADC_20261211_14_05_09.csv");
        QVERIFY2(read.capture, read.error.c_str());
        const CaptureInfo& info = read.capture->info;
        QVERIFY(read.capture->codes == f.data().block.capture.codes);
        QCOMPARE(read.capture->codes.size(), std::size_t(200));
        QVERIFY(info.registers == f.data().block.capture.info.registers);
        QCOMPARE(int((*info.registers)[ADCON]), 0x22);
        QCOMPARE(info.port, std::string("/dev/ttyS0"));
        QVERIFY(info.created);
        QCOMPARE(utcText(*info.created), std::string("2026-12-11T13:05:09Z"));
        QCOMPARE(info.tool, std::string("orvellin"));
        QCOMPARE(info.scale.gain, 4);
        QCOMPARE(info.scale.rateHz, std::optional(100.0));
    }

    // A file opened in the window gives way to the next block collected,
    // as any block does.
    void anOpenedFileGivesWayToTheNextCollection() {
        AnalysisFixture f;
        f.collect("100");
        QTemporaryDir folder;
        const QString path = QDir::toNativeSeparators(folder.filePath("old.txt"));
        {
            WholeFile file(path.toStdString());
            QVERIFY(file.write(textLine(7) + textLine(-7)) && file.commit());
        }
        f.prompts.fileAnswers.push_back(path.toStdString());
        f.window.OnSysCommand(kSysOpenCapture);
        QCOMPARE(f.figure("Samples"), QString("2"));
        f.analysis()->close();
        f.window.OnSysCommand(kSysAnalysis);
        QCOMPARE(f.figure("Samples"), QString("2"));

        f.clock.setLocalTime(
            {.year = 2026, .month = 12, .day = 11, .hour = 14, .minute = 5, .second = 9});
        f.collect("120");
        QCOMPARE(f.figure("Samples"), QString("120"));
        QCOMPARE(f.origin(), QString("Collected 2026-12-11 14:05:09"));
        QVERIFY(f.prompts.messages.empty());
    }

    // After a register write, the first results of the next blocks may be
    // the filter's settling (the simulated EVM's filter blends the old input
    // into 3 of them): the window leaves them out of its figures and says
    // so, the chart keeps them, and a block collected with nothing written
    // since is whole. AIN2 against AINCOM reads 1.25 V; the gain going from
    // 1 to 2 moves it by 2^21 codes (0.625 V), a quarter of which each
    // settling result misses, so a mean that kept them would be off by mV.
    // Every figure of settled results agrees with the last block's, settled
    // by construction.
    void figuresLeaveTheSettlingOut_data() {
        QTest::addColumn<bool>("writeGain");
        QTest::addColumn<QStringList>("counts");
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<QList<int>>("leftOut");
        QTest::newRow("written, then 45")
            << true << QStringList{"45", "45"} << QList<int>{42, 45} << QList<int>{3, 0};
        QTest::newRow("read only")
            << false << QStringList{"45", "45"} << QList<int>{45, 45} << QList<int>{0, 0};
        QTest::newRow("written, then 2, 45, 45")
            << true << QStringList{"2", "45", "45"} << QList<int>{2, 44, 45} << QList<int>{2, 1, 0};
    }
    void figuresLeaveTheSettlingOut() {
        QFETCH(bool, writeGain);
        QFETCH(QStringList, counts);
        QFETCH(QList<int>, shown);
        QFETCH(QList<int>, leftOut);
        AnalysisFixture f;
        f.evm.setRegister(MUX, 0x28);
        f.click("readButton");
        if (writeGain) {
            f.choose("gainList", 1);
            f.write();
        }
        f.click("analysisButton");
        const auto mean = [&f] { return f.figure("Mean").section(' ', 0, 0).toDouble(); };
        QList<double> means;
        for (qsizetype i = 0; i < counts.size(); ++i) {
            f.collect(counts[i]);
            QCOMPARE(f.data().block.codes().size(), std::size_t(counts[i].toInt()));
            QCOMPARE(f.figure("Samples"), QString::number(shown[i]));
            const QString origin = f.origin();
            if (leftOut[i] == 0) {
                QVERIFY2(!origin.contains("settling"), qPrintable(origin));
            } else if (leftOut[i] < counts[i].toInt()) {
                const QString what = leftOut[i] == 1 ? QStringLiteral("result")
                                                     : QStringLiteral("%1 results").arg(leftOut[i]);
                QVERIFY2(origin.endsWith(QStringLiteral(", its first %1 left out: the filter may "
                                                        "still have been settling after a "
                                                        "register write")
                                             .arg(what)),
                         qPrintable(origin));
            } else {
                QVERIFY2(origin.endsWith(", all of it while the filter may still have been "
                                         "settling after a register write"),
                         qPrintable(origin));
                continue;
            }
            means.push_back(mean());
        }
        QCOMPARE(f.setting("gain"), writeGain ? QString("2") : QString("1"));
        for (const double m : means) {
            QVERIFY2(std::abs(m - means.back()) < 50e-6,
                     qPrintable(QStringLiteral("%1 V against %2 V").arg(m).arg(means.back())));
        }
    }

    // A closed window is not kept up to date, but opens on the newest block.
    void closedWindowCatchesUpOnOpening() {
        AnalysisFixture f;
        f.collect("100");
        f.click("analysisButton");
        f.analysis()->close();
        f.collect("120");
        QCOMPARE(f.figure("Samples"), QString("100"));
        f.click("analysisButton");
        QCOMPARE(f.figure("Samples"), QString("120"));
    }
};

ORV_REGISTER_TEST(AnalysisLinkTest);
#include "test_analysis_link.moc"
