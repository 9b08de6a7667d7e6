// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QTest>

#include "capture/data_files.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::capture;

namespace {

// Turns the forward-slash literals into the platform's separators, so the same rows work on
// Windows.
std::string native(const char* path) {
    return QDir::toNativeSeparators(QString::fromLatin1(path)).toStdString();
}

class DataFileFormatTest final : public QObject {
    Q_OBJECT
private slots:
    void textLines_data() {
        QTest::addColumn<int>("sample");
        QTest::addColumn<QByteArray>("line");
        // Each line is the sample right-aligned in nine characters plus CR LF, 11 bytes in all.
        // The smallest code, " -8388608", fills the nine characters with one leading space.
        QTest::newRow("5") << 5 << QByteArray("        5\r\n");
        QTest::newRow("-123") << -123 << QByteArray("     -123\r\n");
        QTest::newRow("largest") << 8388607 << QByteArray("  8388607\r\n");
        QTest::newRow("smallest") << -8388608 << QByteArray(" -8388608\r\n");
        QTest::newRow("0") << 0 << QByteArray("        0\r\n");
    }
    void textLines() {
        QFETCH(int, sample);
        QFETCH(QByteArray, line);
        QCOMPARE(QByteArray::fromStdString(textLine(sample)), line);
        QCOMPARE(std::size_t(line.size()), kTextLineSize);
    }

    // Eight 11-byte lines make 88 bytes per write. 45 samples give five full writes and a last one
    // of 5 * 11 = 55 bytes, and no samples give no write.
    void textIsWrittenEightLinesAtATime_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("pieces");  // bytes in each write
        QTest::newRow("45") << 45 << QList<int>{88, 88, 88, 88, 88, 55};
        QTest::newRow("8") << 8 << QList<int>{88};
        QTest::newRow("1") << 1 << QList<int>{11};
        QTest::newRow("none") << 0 << QList<int>{};
    }
    void textIsWrittenEightLinesAtATime() {
        QFETCH(int, count);
        QFETCH(QList<int>, pieces);
        std::vector<std::int32_t> samples(count);
        for (int i = 0; i < count; ++i) {
            // Values from -20000 upward give both negative and positive samples across the rows.
            samples[i] = i * 1000 - 20000;
        }
        QList<int> sizes;
        std::string written;
        // The concatenated pieces must equal the lines made one sample at a time, so splitting
        // into writes loses and reorders nothing.
        QVERIFY(writeTextLines(samples, [&](std::string_view piece) {
            sizes << int(piece.size());
            written += piece;
            return true;
        }));
        QCOMPARE(sizes, pieces);
        std::string expected;
        for (const std::int32_t sample : samples) {
            expected += textLine(sample);
        }
        QCOMPARE(written, expected);
    }

    void aRefusedWriteStopsTheText() {
        const std::vector<std::int32_t> samples(20, 7);
        int writes = 0;
        // The writer accepts the first piece and refuses the second. Twenty samples would need
        // three writes of 88, 88 and 44 bytes, so exactly two calls shows writing stops at the
        // first refusal and reports failure.
        QVERIFY(!writeTextLines(samples, [&](std::string_view) { return ++writes < 2; }));
        QCOMPARE(writes, 2);
    }

    // The extension after the last dot of the file name becomes ".bin". A dot only in the folder
    // gives no raw path, and a name that is only an extension still counts.
    void rawPathBesideTheText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("raw");  // empty: none
        QTest::newRow("txt") << "/data/run1.txt"
                             << "/data/run1.bin";
        QTest::newRow("csv") << "/data/run2.csv"
                             << "/data/run2.bin";
        QTest::newRow("last dot") << "/data/run.3.txt"
                                  << "/data/run.3.bin";
        QTest::newRow("dot in the folder") << "/data.v2/run"
                                           << "";
        QTest::newRow("no dot") << "/data/run"
                                << "";
        QTest::newRow("bare name") << "run1.txt"
                                   << "run1.bin";
        QTest::newRow("name is an extension") << "/data/.txt"
                                              << "/data/.bin";
    }
    void rawPathBesideTheText() {
        QFETCH(QString, text);
        QFETCH(QString, raw);
        const auto path = rawPathFor(native(text.toLatin1().constData()));
        // An empty raw column means no path is expected.
        QCOMPARE(path.has_value(), !raw.isEmpty());
        if (path) {
            QCOMPARE(*path, native(raw.toLatin1().constData()));
        }
    }

    void folderOfAPath() {
        // The folder keeps its trailing separator. A bare name has no folder and gives no value.
        QCOMPARE(folderOf(native("/data/run1.txt")), std::optional(native("/data/")));
        QCOMPARE(folderOf("run1.txt"), std::optional<std::string>());
    }

    void stampFromTheLocalTime() {
        // Month, day, hour, minute and second are zero-padded to two digits: 9:05:41 becomes
        // "09_05_41" and 0 seconds become "00".
        QCOMPARE(fileNameStamp({2025, 3, 7, 9, 5, 41}), std::string("ADC_20250307_09_05_41"));
        QCOMPARE(fileNameStamp({2026, 12, 31, 23, 59, 0}), std::string("ADC_20261231_23_59_00"));
    }
};

ORV_REGISTER_TEST(DataFileFormatTest);

}  // namespace

#include "test_data_file_format.moc"
