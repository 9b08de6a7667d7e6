// SPDX-License-Identifier: GPL-3.0-or-later
// The trend file on disk: a row written whole or cut off again, an existing
// trend's ends read however long it is, and a later run joining it.

#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <fstream>
#include <initializer_list>
#include <system_error>
#include <vector>

#include "capture/trend_writer.h"
#include "file_size_limit.h"
#include "files/whole_file.h"
#include "folder_state.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::capture;
using namespace orv::files;
using namespace orv::test;
using namespace std::chrono;

namespace {

const seams::LocalTime kStart{2026, 12, 11, 12, 0, 0};

std::string header() {
    CaptureInfo info;
    info.created = kStart;
    info.tool = "orvellin test";
    info.port = "ttyEVM";
    info.registers =
        converter::RegisterImage{0x30, 0x01, 0x23, 0xA1, 0xE1, 0x00, 0x00, 0x00, 0x3E, 0x5A, 0x45};
    info.scale = {.gain = 8, .rateHz = 1000.0, .vref = 2.5};
    return trendHeader(info, 4);
}

TrendRow rowAt(milliseconds since) {
    return {utcMillisOf(kStart) + since, -1.9371509552001953e-05, 0.131, -4.5e-05, 8.1e-05};
}

// A row as a run of the header's settings (gain 8, 2.5 V) measures it: its
// minimum and maximum the volts of the codes -604 and 1087, its RMS noise's
// interval wider above the RMS than below, as chi-square's is.
TrendRow measuredRowAt(milliseconds since) {
    constexpr double kVoltsPerCode = 5.0 / (8 * 8388608.0);
    return {utcMillisOf(kStart) + since,
            12.5 * kVoltsPerCode,
            0.131,
            -604 * kVoltsPerCode,
            1087 * kVoltsPerCode,
            MicrovoltInterval{0.12070310183021453, 0.14351}};
}

// A trend of `rows` rows 10 ms apart, as a run writes it.
std::string trendOf(std::size_t rows) {
    std::string text = header();
    for (std::size_t k = 0; k < rows; ++k) {
        text += trendRowText(rowAt(milliseconds(10 * k)));
    }
    return text;
}

std::string contents(const std::string& path) {
    return readWholeFile(path, 1 << 24).bytes.value_or("(unreadable)");
}

void put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Trends of each of `lengths` rows with whatever may end them: nothing
// more, a row cut short, a join or a join cut short, a row whole but for its
// line end; the bytes of that end a join keeps, and whether they hold a row.
// A row cut inside its maximum is cut short, however whole the number left
// looks, and so is one cut inside its interval where what is left of the
// high bound no longer lies above the RMS by more than the low bound lies
// below it.
void trendEnds(std::initializer_list<int> lengths) {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("kept");
    QTest::addColumn<bool>("warned");
    QTest::addColumn<bool>("rowKept");
    const std::string row = trendRowText(rowAt(hours(1)));
    const std::string measured = trendRowText(measuredRowAt(hours(1)));
    const std::size_t exponent = measured.rfind('e');
    const std::size_t high = measured.rfind(',') + 1;
    struct End {
        const char* name;
        std::string text;
        int kept;
        bool warned;
        bool rowKept = false;
    };
    const std::vector<End> ends{
        {"whole rows", "", 0, false},
        {"a row cut short", row.substr(0, row.size() - 3), 0, true},
        {"a join", "# appended: 2026-12-11T13:00:00.000Z\n", 37, false},
        {"a join cut short", "# appended: 2026-12", 19, false},
        {"a reconnect", trendReconnectLine(utcMillisOf(kStart) + hours(1), "/dev/ttyUSB1"), 53,
         false},
        {"a row without its line end", measured.substr(0, measured.size() - 1),
         static_cast<int>(measured.size() - 1), true, true},
        {"a row cut in its maximum's exponent", measured.substr(0, exponent + 2), 0, true},
        {"a row cut before its maximum's exponent", measured.substr(0, exponent), 0, true},
        {"a row cut in its maximum's digits", measured.substr(0, exponent - 3), 0, true},
        {"a row cut before its high bound", measured.substr(0, high), 0, true},
        {"a row cut in its high bound's leading digits", measured.substr(0, high + 4), 0, true},
    };
    for (const int rows : lengths) {
        for (const End& end : ends) {
            QTest::addRow("%d rows, %s", rows, end.name) << rows << QString::fromStdString(end.text)
                                                         << end.kept << end.warned << end.rowKept;
        }
    }
}

class TrendWriterTest final : public QObject {
    Q_OBJECT
private slots:
    // A row the disk takes only in part, whichever part, is cut off again:
    // the file ends with the rows before, and nothing more is written.
    void cutsOffARowWrittenInPart() {
        if (!FileSizeLimit::kAvailable) {
            QSKIP("no file size limit here");
        }
        QTemporaryDir folder;
        const std::string path = folder.filePath("trend.csv").toStdString();
        const std::string before = trendOf(2);
        const std::size_t rowSize = trendRowText(rowAt(seconds(1))).size();
        for (std::size_t room = 0; room < rowSize; ++room) {
            TrendWriter trend;
            QVERIFY(trend.create(path, header()));
            QVERIFY(trend.append(rowAt(milliseconds(0))) && trend.append(rowAt(milliseconds(10))));
            {
                const FileSizeLimit limit(before.size() + room);
                QVERIFY(!trend.append(rowAt(seconds(1))));
                QVERIFY(!trend.append(rowAt(seconds(2))));
            }
            QCOMPARE(trend.error(), "Cannot write the file \"" + path +
                                        "\": " + std::generic_category().message(EFBIG) + ".");
            QCOMPARE(trend.rowsWritten(), std::size_t(2));
            QVERIFY(!trend.close());
            QCOMPARE(contents(path), before);
        }
    }

    // Appending reads a trend's header and last row, whole when short, its
    // first and last 64 KiB when long, and where its whole lines end.
    void readsTheEndsOfATrend_data() { trendEnds({3, 3000}); }
    void readsTheEndsOfATrend() {
        QFETCH(int, rows);
        QFETCH(QString, end);
        QFETCH(int, kept);
        QFETCH(bool, warned);
        QFETCH(bool, rowKept);
        QTemporaryDir folder;
        const std::string path = folder.filePath("trend.csv").toStdString();
        const std::string text = trendOf(static_cast<std::size_t>(rows)) + end.toStdString();
        put(path, text);
        const TrendEndReading reading = readTrendEnd(path);
        QVERIFY2(reading.end, reading.error.c_str());
        QCOMPARE(reading.end->trend.count, std::size_t(4));
        QCOMPARE(reading.end->trend.info.scale.gain, 8);
        QCOMPARE(reading.end->trend.rows.size(), std::size_t(1));
        const TrendRow last =
            rowKept ? measuredRowAt(hours(1)) : rowAt(milliseconds(10 * (rows - 1)));
        QCOMPARE(reading.end->trend.rows[0].start, last.start);
        QCOMPARE(reading.end->trend.rows[0].maxV, last.maxV);
        QCOMPARE(reading.end->trend.rows[0].rmsNoiseCi95Uv.has_value(),
                 last.rmsNoiseCi95Uv.has_value());
        const std::size_t whole = text.size() - static_cast<std::size_t>(end.size()) + kept;
        QCOMPARE(reading.end->wholeBytes, std::uintmax_t(whole));
        QCOMPARE(reading.end->warning.empty(), !warned);
        const std::string keptRow = ": the last row has no line end; it is kept, and one is added";
        QCOMPARE(reading.end->warning.ends_with(keptRow), rowKept);
    }

    // What cannot be appended to says why: unreadable, or not a trend.
    void refusesToReadTheEndsOf_data() {
        QTest::addColumn<QString>("text");  // none: no such file
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<QString>("error");
        QTest::newRow("no such file")
            << QString() << true << QString::fromStdString(std::generic_category().message(ENOENT));
        QTest::newRow("a capture") << "# Orvellin capture 1\n" << false << "line 1: not a trend";
        QTest::newRow("a short trend's bad row")
            << QString::fromStdString(trendOf(2) + "2026,1,2,3,4,,\n" +
                                      trendOf(1).substr(header().size()))
            << false << "line 13: start_utc \"2026\"";
        QTest::newRow("a long trend's bad row near its end")
            << QString::fromStdString(trendOf(3000) + "2026,1,2,3,4,,\n") << false
            << "near the end: start_utc \"2026\"";
    }
    void refusesToReadTheEndsOf() {
        QFETCH(QString, text);
        QFETCH(bool, unreadable);
        QFETCH(QString, error);
        QTemporaryDir folder;
        const std::string path = folder.filePath("trend.csv").toStdString();
        if (!text.isNull()) {
            put(path, text.toStdString());
        }
        const TrendEndReading reading = readTrendEnd(path);
        QVERIFY(!reading.end);
        QCOMPARE(reading.unreadable, unreadable);
        QVERIFY2(reading.error.find(error.toStdString()) != std::string::npos,
                 reading.error.c_str());
    }

    // A later run joins a trend under its "# appended:" line, a row cut
    // short cut off first, on a line of its own: the whole reads as one
    // trend of every whole row, a row that lacked only its line end too.
    void joinsATrend_data() { trendEnds({2}); }
    void joinsATrend() {
        QFETCH(int, rows);
        QFETCH(QString, end);
        QFETCH(int, kept);
        QFETCH(bool, rowKept);
        QTemporaryDir folder;
        const std::string path = folder.filePath("trend.csv").toStdString();
        put(path, trendOf(static_cast<std::size_t>(rows)) + end.toStdString());
        const TrendEndReading reading = readTrendEnd(path);
        QVERIFY2(reading.end, reading.error.c_str());
        TrendWriter trend;
        const UtcMillis joined = utcMillisOf(kStart) + hours(2) + milliseconds(250);
        QVERIFY2(trend.join(path, reading.end->wholeBytes, trendJoinLine(joined)),
                 trend.error().c_str());
        QVERIFY(trend.append(rowAt(hours(2) + milliseconds(250))));
        QVERIFY(trend.close());

        const std::string text = contents(path);
        const std::string keptText =
            trendOf(static_cast<std::size_t>(rows)) + end.toStdString().substr(0, kept);
        const std::string lineEnd = keptText.ends_with('\n') ? "" : "\n";
        QCOMPARE(text, keptText + lineEnd + "# appended: 2026-12-11T14:00:00.250Z\n" +
                           trendRowText(rowAt(hours(2) + milliseconds(250))));
        const TrendReading again = readTrend(text);
        QVERIFY2(again.trend, again.error.c_str());
        QVERIFY(again.warning.empty());
        QCOMPARE(again.trend->rows.size(), static_cast<std::size_t>(rows) + (rowKept ? 2 : 1));
    }

    // A trend written before the RMS noise's interval was kept goes on in
    // its five columns, the interval of the rows appended left out, and
    // reads whole.
    void joinsATrendOfTheColumnsBeforeTheInterval() {
        QTemporaryDir folder;
        const std::string path = folder.filePath("trend.csv").toStdString();
        std::string before = header();
        before.replace(before.find(",rms_noise_ci95_low_uv,rms_noise_ci95_high_uv"),
                       std::string_view(",rms_noise_ci95_low_uv,rms_noise_ci95_high_uv").size(),
                       "");
        before += trendRowText(rowAt(milliseconds(0)), false);
        put(path, before);
        const TrendEndReading reading = readTrendEnd(path);
        QVERIFY2(reading.end, reading.error.c_str());
        QVERIFY(!reading.end->trend.intervalColumns);
        TrendWriter trend;
        QVERIFY(trend.join(path, reading.end->wholeBytes,
                           trendJoinLine(utcMillisOf(kStart) + hours(2)),
                           reading.end->trend.intervalColumns));
        QVERIFY(trend.append(measuredRowAt(hours(2))));
        QVERIFY(trend.close());
        const std::string text = contents(path);
        QCOMPARE(text, before + "# appended: 2026-12-11T14:00:00.000Z\n" +
                           trendRowText(measuredRowAt(hours(2)), false));
        const TrendReading again = readTrend(text);
        QVERIFY2(again.trend, again.error.c_str());
        QCOMPARE(again.trend->rows.size(), std::size_t(2));
        QCOMPARE(again.trend->rows[1].maxV, measuredRowAt(hours(2)).maxV);
    }

    // A new trend appears only with its header on the disk: on a full disk
    // nothing is made, and a file of that name stays as it was.
    void createsNothingOnAFullDisk_data() {
        QTest::addColumn<bool>("fileBefore");
        QTest::newRow("no file before") << false;
        QTest::newRow("a file before") << true;
    }
    void createsNothingOnAFullDisk() {
        QFETCH(bool, fileBefore);
        if (!FileSizeLimit::kAvailable) {
            QSKIP("no file size limit here");
        }
        QTemporaryDir folder;
        const std::string path = folder.filePath("trend.csv").toStdString();
        if (fileBefore) {
            put(path, "old,whole\n");
        }
        const auto before = snapshot(QDir(folder.path()));
        TrendWriter trend;
        {
            const FileSizeLimit limit(header().size() - 1);
            QVERIFY(!trend.create(path, header()));
        }
        QCOMPARE(trend.error(), "Cannot write the file \"" + path +
                                    "\": " + std::generic_category().message(EFBIG) + ".");
        QVERIFY(!trend.append(rowAt(milliseconds(0))));
        QCOMPARE(snapshot(QDir(folder.path())), before);
    }
};

}  // namespace

ORV_REGISTER_TEST(TrendWriterTest);
#include "test_trend_writer.moc"
