// SPDX-License-Identifier: GPL-3.0-or-later
// The trend file: its stamps, rows, header and reader.

#include <QString>
#include <QStringList>

#include "capture/trend.h"
#include "files/file_text.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::capture;
using namespace std::chrono;

// Registers seams::LocalTime with Qt's meta-type system, so the data-driven stamp test can carry
// it in a QTest column and QFETCH it back.
Q_DECLARE_METATYPE(seams::LocalTime)

namespace {

// The settings lines both headers share are nine "#" lines, so with the column header a trend's
// first row is its eleventh line, the line the refusal messages below count from; the count line
// must come before the column header (see "no count" below).
#define TREND_SETTINGS                                \
    "# Orvellin trend 1\n"                            \
    "# created: 2026-12-11T12:00:00Z\n"               \
    "# tool: orvellin 1.1.0.3\n"                      \
    "# port: ttyEVM\n"                                \
    "# registers: 30 01 23 A1 E1 00 00 00 3E 5A 45\n" \
    "# gain: 8\n"                                     \
    "# vref_v: 2.5\n"                                 \
    "# rate_sps: 1000\n"                              \
    "# count: 4\n"

// A trend as written today, and one written before the RMS noise's
// interval was kept: the same settings, two columns fewer.
constexpr std::string_view kHeader = TREND_SETTINGS
    "start_utc,mean_v,rms_noise_uv,min_v,max_v,rms_noise_ci95_low_uv,rms_noise_ci95_high_uv\n";
// The same settings under the five-column header; readTrend sets intervalColumns false for a trend
// read from it.
constexpr std::string_view kHeaderBeforeInterval =
    TREND_SETTINGS "start_utc,mean_v,rms_noise_uv,min_v,max_v\n";

// Each private slot is a Qt Test function, and a slot ending in _data fills the table its namesake
// runs once per row; the moc output is included at the end so Q_OBJECT works in a .cpp.
class TrendTest final : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a calendar time, the milliseconds to add and the text utcMillisText must
    // give, checking the three-digit millisecond padding and every carry.
    void writesStamps_data() {
        QTest::addColumn<seams::LocalTime>("utc");
        QTest::addColumn<int>("millis");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole second")
            << seams::LocalTime{2026, 12, 11, 12, 0, 0} << 0 << "2026-12-11T12:00:00.000Z";
        QTest::newRow("milliseconds")
            << seams::LocalTime{2026, 12, 11, 12, 0, 0} << 250 << "2026-12-11T12:00:00.250Z";
        // The year's last second plus 1001 ms carries seconds, minutes, hours, day, month and year
        // at once, ending one millisecond into the next year.
        QTest::newRow("over midnight at the year's end")
            << seams::LocalTime{2026, 12, 31, 23, 59, 59} << 1001 << "2027-01-01T00:00:00.001Z";
        // 2028 is a leap year, so 1000 ms past the 28th's last second lands on the 29th and not on
        // the next month's first day.
        QTest::newRow("leap day") << seams::LocalTime{2028, 2, 28, 23, 59, 59} << 1000
                                  << "2028-02-29T00:00:00.000Z";
    }
    // A round trip: utcMillisOf turns the calendar fields into a UtcMillis, a std::chrono duration
    // adds to it, and utcMillisText formats the sum with milliseconds and Z.
    void writesStamps() {
        QFETCH(seams::LocalTime, utc);
        QFETCH(int, millis);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(utcMillisText(utcMillisOf(utc) + milliseconds(millis))),
                 text);
    }

    // A run's stamps follow the steady clock from the UTC time it began,
    // to its millisecond.
    void stampsARunByTheSteadyClock() {
        // ManualClock lets the test set the UTC time and advance the steady time by hand,
        // independently.
        seams::ManualClock clock;
        clock.setUtcTime({2026, 12, 11, 23, 59, 58, 250});
        // RunClock takes the UTC time once, when constructed; every later now() is that start plus
        // the steady time since.
        const RunClock run(clock);
        QCOMPARE(QString::fromStdString(utcMillisText(run.now())),
                 QString("2026-12-11T23:59:58.250Z"));
        // 23:59:58.250 plus 2.5 s of steady time gives 00:00:00.750 of the next day; setting the
        // wall clock years back afterwards must not move now(), so the UTC time is read only at
        // the start.
        clock.advance(milliseconds(2500));
        clock.setUtcTime({2020, 1, 1, 0, 0, 0});  // the wall clock set back: no matter
        QCOMPARE(QString::fromStdString(utcMillisText(run.now())),
                 QString("2026-12-12T00:00:00.750Z"));
        // calendarOf splits a UtcMillis back into fields, milliseconds included, and utcMillisOf
        // of those fields must give the same instant.
        const seams::LocalTime calendar = calendarOf(run.now());
        QCOMPARE(calendar.second, 0);
        QCOMPARE(calendar.millisecond, 750);
        QCOMPARE(utcMillisOf(calendar), run.now());
    }

    // Mean, minimum and maximum in volts, the population standard deviation
    // in µV, at the block's gain: codes 1, 2, 3, 6 at gain 8 (0.0745 µV a
    // code): mean 3, deviation sqrt(3.5). The deviation's 95 % interval is
    // the textbook one from the published chi-square quantiles for 3
    // degrees of freedom (0.2158 and 9.348) on the sum of squares, 14; the
    // block's lag-1 autocorrelation (2 / 14) lies well inside its white band.
    // One code over range and the block has no interval.
    void measuresABlock() {
        // One code is 2·vref/(gain·2^23) volts: 5.0/(8·8388608) ≈ 7.45e-8 V, the 0.0745 µV of the
        // comment above.
        const analysis::Scale scale{.gain = 8, .rateHz = 1000.0, .vref = 2.5};
        const std::vector<std::int32_t> codes{1, 2, 3, 6};
        // The stamp plays no part in the statistics, so a default UtcMillis does.
        const TrendRow row = trendRowOf(UtcMillis{}, codes, scale);
        const double code = 5.0 / (8 * 8388608.0);
        QCOMPARE(row.meanV, 3 * code);
        QCOMPARE(row.minV, 1 * code);
        QCOMPARE(row.maxV, 6 * code);
        // Population variance of 1, 2, 3, 6 about their mean 3 is (4+1+0+9)/4 = 3.5 codes²;
        // compared within 1e-12 because of rounding in the root and the scaling.
        QVERIFY(std::abs(row.rmsNoiseUv - std::sqrt(3.5) * code * 1e6) < 1e-12);
        QVERIFY(row.rmsNoiseCi95Uv);
        const double codeUv = code * 1e6;
        // With a sum of squares of 14, the low bound is sqrt(14/9.348) ≈ 1.224 codes and the high
        // one sqrt(14/0.2158) ≈ 8.05 codes; the relative tolerance of 1e-3 allows for the
        // quantiles' four digits, and qPrintable shows the value read on failure.
        QVERIFY2(std::abs(row.rmsNoiseCi95Uv->low / (std::sqrt(14 / 9.348) * codeUv) - 1) < 1e-3,
                 qPrintable(QString::number(row.rmsNoiseCi95Uv->low)));
        QVERIFY2(std::abs(row.rmsNoiseCi95Uv->high / (std::sqrt(14 / 0.2158) * codeUv) - 1) < 1e-3,
                 qPrintable(QString::number(row.rmsNoiseCi95Uv->high)));

        // 8388607 is 2^23−1; the row still comes back, only without rmsNoiseCi95Uv.
        const std::vector<std::int32_t> clipped{1, 2, 3, 8388607};  // the highest code
        QVERIFY(!trendRowOf(UtcMillis{}, clipped, scale).rmsNoiseCi95Uv);
    }

    // Builds a header from CaptureInfo and two rows, checks the header byte for byte against
    // kHeader, then reads the text back and compares each field of each row.
    void readsWhatItWrites() {
        CaptureInfo info;
        info.created = seams::LocalTime{2026, 12, 11, 12, 0, 0};
        info.tool = "orvellin 1.1.0.3";
        info.port = "ttyEVM";
        // Eleven bytes, in the order of the registers line of TREND_SETTINGS.
        info.registers = std::array<std::uint8_t, 11>{0x30, 0x01, 0x23, 0xA1, 0xE1, 0x00,
                                                      0x00, 0x00, 0x3E, 0x5A, 0x45};
        info.scale = {.gain = 8, .rateHz = 1000.0, .vref = 2.5};
        // The second row starts 4 ms after the first: 4 samples, the count below, at 1000 samples
        // a second.
        const UtcMillis start = utcMillisOf(*info.created);
        // A block with its interval and one without (over range).
        const std::vector<TrendRow> rows{
            {start, 1.9371509552001953e-05, 0.131, -4.5e-05, 8.1e-05,
             MicrovoltInterval{0.12070310183021453, 0.14351}},
            {start + milliseconds(4), -1e-07, 0.1234567890123, -1.0, 1.0, std::nullopt},
        };
        // trendHeader's second argument becomes the count line.
        std::string text = trendHeader(info, 4);
        QCOMPARE(text, std::string(kHeader));
        for (const TrendRow& row : rows) {
            text += trendRowText(row);
        }
        // Numbers are written with the digits they need to read back equal, -1.0 and 1.0 as -1 and
        // 1, and a row without an interval ends in two empty fields.
        QVERIFY(
            text.ends_with("8.1e-05,0.12070310183021453,0.14351\n"
                           "2026-12-11T12:00:00.004Z,-1e-07,0.1234567890123,-1,1,,\n"));
        const TrendReading reading = readTrend(text);
        QVERIFY2(reading.trend, reading.error.c_str());
        QCOMPARE(reading.trend->count, std::size_t(4));
        QCOMPARE(reading.trend->info.scale.gain, 8);
        QCOMPARE(reading.trend->info.port, std::string("ttyEVM"));
        QCOMPARE(reading.trend->rows.size(), rows.size());
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const TrendRow& read = reading.trend->rows[k];
            QCOMPARE(read.start, rows[k].start);
            QCOMPARE(read.meanV, rows[k].meanV);
            QCOMPARE(read.rmsNoiseUv, rows[k].rmsNoiseUv);
            QCOMPARE(read.minV, rows[k].minV);
            QCOMPARE(read.maxV, rows[k].maxV);
            // Presence is compared first, so the bounds are dereferenced only when both rows have
            // them.
            QCOMPARE(read.rmsNoiseCi95Uv.has_value(), rows[k].rmsNoiseCi95Uv.has_value());
            if (read.rmsNoiseCi95Uv) {
                QCOMPARE(read.rmsNoiseCi95Uv->low, rows[k].rmsNoiseCi95Uv->low);
                QCOMPARE(read.rmsNoiseCi95Uv->high, rows[k].rmsNoiseCi95Uv->high);
            }
        }
    }

    // A trend written before the interval was kept reads as it is, its
    // rows without one; a row of it written again keeps its five columns.
    void readsATrendOfTheColumnsBeforeTheInterval() {
        // Stamp, mean, RMS, minimum and maximum: no interval fields.
        const std::string row = "2026-12-11T12:00:00.000Z,1e-06,0.5,0,2e-06\n";
        const TrendReading reading = readTrend(std::string(kHeaderBeforeInterval) + row + row);
        QVERIFY2(reading.trend, reading.error.c_str());
        QVERIFY(!reading.trend->intervalColumns);
        QCOMPARE(reading.trend->info.scale.gain, 8);
        QCOMPARE(reading.trend->rows.size(), std::size_t(2));
        QCOMPARE(reading.trend->rows[1].rmsNoiseUv, 0.5);
        QVERIFY(!reading.trend->rows[1].rmsNoiseCi95Uv);
        // trendRowText with false leaves out the two interval fields, so the row written again
        // equals the text it was read from.
        QCOMPARE(trendRowText(reading.trend->rows[0], false), row);
        // The same five-column row under the seven-column header is refused: the header, not each
        // row, decides the row's shape.
        QVERIFY(readTrend(std::string(kHeader) + row).trend == std::nullopt);
    }

    // A row counts only with its LF: without one it is what a crash or a
    // full disk left of its write, dropped with a warning however whole it
    // looks. "#" lines among the rows are the joins of appended runs and
    // the reconnects of a board that came back.
    // Anything else wrong is refused by its line.
    void readsOrRefuses_data() {
        // interval picks kHeader or kHeaderBeforeInterval; count is checked only when error is
        // empty; error and warning are the exact texts, empty for none.
        QTest::addColumn<bool>("interval");  // the columns of today, or of before it
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("warning");
        const QString first = "2026-12-11T12:00:00.000Z,1e-06,0.5,0,2e-06\n";
        const QString cut =
            "line 12: the last row was cut short (it has no line end) and is left out";
        // A header without rows is a trend of none, not an error.
        QTest::newRow("no rows") << false << "" << 0 << ""
                                 << "";
        // A trailing empty line is skipped, neither counted nor refused; the two rows' equal
        // stamps pass, so only going back in time is refused.
        QTest::newRow("rows and an empty line") << false << first + first + "\n"
                                                << 2 << ""
                                                << "";
        // A stamp without a fraction reads too, though utcMillisText writes three digits.
        QTest::newRow("stamp without milliseconds")
            << false << "2026-12-11T12:00:01Z,1e-06,0.5,0,2e-06\n"
            << 1 << ""
            << "";
        // A cut number and a row that looks whole but lacks its LF give the same warning, and only
        // the first row counts.
        QTest::newRow("last row cut short")
            << false << first + "2026-12-11T12:00:00.004Z,1e-0" << 1 << "" << cut;
        QTest::newRow("last row whole without its LF")
            << false << first + "2026-12-11T12:00:00.004Z,1,2,3,4" << 1 << "" << cut;
        QTest::newRow("rows of two runs") << false
                                          << first + "# appended: 2026-12-11T13:00:00.250Z\n" +
                                                 "2026-12-11T13:00:00.250Z,1,2,3,4\n"
                                          << 2 << ""
                                          << "";
        QTest::newRow("rows around a reconnect")
            << false
            << first + "# reconnected: 2026-12-11T12:01:00.004Z /dev/ttyUSB1\n" +
                   "2026-12-11T12:01:00.021Z,1,2,3,4\n"
            << 2 << ""
            << "";
        // A "#" line cut short is dropped with no warning, unlike a cut row.
        QTest::newRow("a join cut short") << false << first + "# appen" << 1 << ""
                                          << "";
        // A cut row with more lines after it is not a torn end but a bad row, and the whole read
        // fails.
        QTest::newRow("a cut row inside")
            << false << first + "2026-12-11T12:00:00.004Z,1e-0\n" + first << 0
            << "line 12: \"2026-12-11T12:00:00.004Z,1e-0\" is not a row "
               "start_utc,mean_v,rms_noise_uv,min_v,max_v"
            << "";
        QTest::newRow("a bad stamp") << false << "2026-12-11 12:00:00,1,2,3,4\n"
                                     << 0
                                     << "line 11: start_utc \"2026-12-11 12:00:00\" is not a UTC "
                                        "time such as 2026-12-11T12:00:00.250Z"
                                     << "";
        QTest::newRow("not a number") << false << "2026-12-11T12:00:00.000Z,1,nan,3,4\n"
                                      << 0 << "line 11: rms_noise_uv \"nan\" is not a number"
                                      << "";
        // 11:59:59.999 after 12:00:00.000 goes back a millisecond and is refused.
        QTest::newRow("back in time")
            << false << first + "2026-12-11T11:59:59.999Z,1,2,3,4\n"
            << 0 << "line 12: start_utc 2026-12-11T11:59:59.999Z is before the row above it"
            << "";

        // The interval's columns: both numbers, or both empty where a block
        // had none; a row of the five columns before them is no row here.
        const QString row = "2026-12-11T12:00:00.000Z,1e-06,0.5,0,2e-06";
        QTest::newRow("interval") << true << row + ",0.45,0.56\n" + row + ",,\n"
                                  << 2 << ""
                                  << "";
        // The quoted row is shortened to its first 40 characters and "..."; the 29-character cut
        // row above is quoted whole.
        QTest::newRow("interval: the five columns before it")
            << true << row + "\n"
            << 0
            << "line 11: \"2026-12-11T12:00:00.000Z,1e-06,0.5,0,2e-...\" is not a row "
               "start_utc,mean_v,rms_noise_uv,min_v,max_v,"
               "rms_noise_ci95_low_uv,rms_noise_ci95_high_uv"
            << "";
        // A number and an empty field are refused; only two empty fields mean a block without an
        // interval.
        QTest::newRow("interval: one bound")
            << true << row + ",0.45,\n"
            << 0
            << "line 11: rms_noise_ci95_low_uv and rms_noise_ci95_high_uv must both be numbers or "
               "both be empty"
            << "";
        QTest::newRow("interval: not a number")
            << true << row + ",0.45,inf\n"
            << 0 << "line 11: rms_noise_ci95_high_uv \"inf\" is not a number"
            << "";
        // A low bound above the high one is refused, with both numbers in the message.
        QTest::newRow("interval: upside down")
            << true << row + ",0.56,0.45\n"
            << 0 << "line 11: rms_noise_ci95_low_uv 0.56 is above rms_noise_ci95_high_uv 0.45"
            << "";
        // The torn-end rule holds under the seven-column header as well: one row kept, the same
        // warning.
        QTest::newRow("interval: last row whole without its LF")
            << true << row + ",,\n" + row + ",0.45,0.56" << 1 << "" << cut;
    }
    // The header is picked by interval, and the trend is checked only where no error is expected.
    void readsOrRefuses() {
        QFETCH(bool, interval);
        QFETCH(QString, rows);
        QFETCH(int, count);
        QFETCH(QString, error);
        QFETCH(QString, warning);
        const TrendReading reading =
            readTrend(std::string(interval ? kHeader : kHeaderBeforeInterval) + rows.toStdString());
        QCOMPARE(QString::fromStdString(reading.error), error);
        QCOMPARE(QString::fromStdString(reading.warning), warning);
        if (error.isEmpty()) {
            QVERIFY(reading.trend);
            // intervalColumns must follow the header the rows were put under.
            QCOMPARE(reading.trend->intervalColumns, interval);
            QCOMPARE(reading.trend->rows.size(), std::size_t(count));
        }
    }

    // Cut anywhere in its last row, a trend reads as the rows before it,
    // warned of once; cut right after a line end, as those rows, unwarned.
    // With LF or CR LF line ends, from a whole trend or from its last bytes.
    void leavesOutALastRowCutAnywhere_data() {
        // crLf turns each LF into CR LF, rowsOnly reads the rows alone through readTrendRows
        // without a header, and interval picks seven or five columns.
        QTest::addColumn<bool>("crLf");
        QTest::addColumn<bool>("rowsOnly");
        QTest::addColumn<bool>("interval");
        QTest::newRow("LF") << false << false << true;
        QTest::newRow("CR LF") << true << false << true;
        QTest::newRow("the last bytes") << false << true << true;
        QTest::newRow("LF, before the interval") << false << false << false;
        QTest::newRow("the last bytes, before the interval") << false << true << false;
    }
    void leavesOutALastRowCutAnywhere() {
        QFETCH(bool, crLf);
        QFETCH(bool, rowsOnly);
        QFETCH(bool, interval);
        // Rewrites text with CR LF line ends when crLf is set and leaves it as it is otherwise.
        const auto lines = [crLf](std::string_view text) {
            std::string ended;
            for (const char c : text) {
                ended += crLf && c == '\n' ? std::string("\r\n") : std::string(1, c);
            }
            return ended;
        };
        const std::string firstRow =
            lines(std::string("2026-12-11T12:00:00.000Z,1.9371509552001953e-05,0.131,0,1") +
                  (interval ? ",,\n" : "\n"));
        // The interval 20.1 to 23.93 brackets the RMS of 21.87, its high bound in exponent form,
        // so many cuts inside it leave text that still reads as a number.
        const std::string lastRow =
            lines(std::string("2026-12-11T12:00:00.004Z,-1e-07,21.87,-4.5e-05,8.1e-05") +
                  (interval ? ",20.1,2.393e+01\n" : "\n"));
        const std::string whole =
            (rowsOnly ? std::string() : lines(interval ? kHeader : kHeaderBeforeInterval)) +
            firstRow + lastRow;
        // Every prefix from the first row's end to the whole text is read: at lastRowStart one
        // whole row, at whole.size() both, between them a torn last row, including with CR LF a
        // cut between CR and LF.
        const std::size_t lastRowStart = whole.size() - lastRow.size();
        for (std::size_t end = lastRowStart; end <= whole.size(); ++end) {
            const std::string_view text = std::string_view(whole).substr(0, end);
            const TrendReading reading = rowsOnly ? readTrendRows(text, interval) : readTrend(text);
            QVERIFY2(reading.trend, reading.error.c_str());
            // Only a cut strictly inside the last row is torn and warned of.
            const bool torn = end != lastRowStart && end != whole.size();
            QCOMPARE(reading.trend->rows.size(), std::size_t(end == whole.size() ? 2 : 1));
            QCOMPARE(reading.trend->rows[0].rmsNoiseUv, 0.131);
            QCOMPARE(reading.warning.empty(), !torn);
            if (torn) {
                QCOMPARE(QString::fromStdString(reading.warning),
                         QString(rowsOnly ? "near the end" : "line 12") +
                             ": the last row was cut short (it has no line end) and is left out");
            }
        }
    }

    // What must be alike to append: the settings the rows are measured
    // with, not the port, the tool, IO, the calibration or the STATUS
    // register's data-ready bit.
    void comparesSettings_data() {
        // count and vref are the settings now, registers the register image now, empty for none
        // yet; differing lists what settingsDiffering returns, in its order.
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("vref");
        QTest::addColumn<QString>("registers");  // empty: not read yet
        QTest::addColumn<QStringList>("differing");
        // The same bytes as the header's registers line.
        const QString same = "30 01 23 A1 E1 00 00 00 3E 5A 45";
        QTest::newRow("alike") << 4 << 2.5 << same << QStringList{};
        // These bytes differ from the header's in several places, and none of them is one the
        // settings are compared on.
        QTest::newRow("IO, calibration and the ready bit")
            << 4 << 2.5 << "31 01 23 A1 00 12 34 56 00 00 40" << QStringList{};
        // Without an image only count and vref are compared, each reported as "name, the trend's
        // value there, the value now".
        QTest::newRow("count and vref before the registers are read")
            << 256 << 4.096 << ""
            << QStringList{"count 4 there, 256 now", "vref_v 2.5 there, 4.096 now"};
        // A changed register byte can give two entries: the setting worked out from it, then the
        // byte under its register's name.
        QTest::newRow("gain") << 4 << 2.5 << "30 01 20 A1 E1 00 00 00 3E 5A 45"
                              << QStringList{"gain 8 there, 1 now", "ADCON 23 there, 20 now"};
        QTest::newRow("rate") << 4 << 2.5 << "30 01 23 F0 E1 00 00 00 3E 5A 45"
                              << QStringList{"rate_sps 1000 there, 30000 now",
                                             "DRATE A1 there, F0 now"};
        // STATUS and MUX changes are reported by register name and bytes alone.
        QTest::newRow("input and buffer")
            << 4 << 2.5 << "32 23 23 A1 E1 00 00 00 3E 5A 45"
            << QStringList{"STATUS 30 there, 32 now", "MUX 01 there, 23 now"};
    }
    void comparesSettings() {
        QFETCH(int, count);
        QFETCH(double, vref);
        QFETCH(QString, registers);
        QFETCH(QStringList, differing);
        // The header alone reads as a trend of no rows, enough for its settings.
        const TrendReading reading = readTrend(kHeader);
        QVERIFY(reading.trend);
        std::optional<converter::RegisterImage> image;
        if (!registers.isEmpty()) {
            // parseRegisters reads the space-separated hex; the optional stays empty for the "not
            // read yet" row.
            image = files::text::parseRegisters(registers.toStdString());
        }
        QStringList found;
        // Each returned string becomes a QString, and the list comparison needs the order to match
        // as well.
        for (const std::string& setting :
             settingsDiffering(*reading.trend, static_cast<std::size_t>(count), vref, image)) {
            found << QString::fromStdString(setting);
        }
        QCOMPARE(found, differing);
    }

    // Each row is text that is not a trend and the error readTrend gives for it.
    void refusesOtherFiles_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        // The first line is checked before anything else, and nothing after it is read.
        QTest::newRow("a capture")
            << "# Orvellin capture 1\n"
            << "line 1: not a trend: the first line must be \"# Orvellin trend 1\"";
        QTest::newRow("no count")
            << "# Orvellin trend 1\nstart_utc,mean_v,rms_noise_uv,min_v,max_v\n"
            << "line 2: no \"count\" line before the column header";
        // A line after the count that is neither "#" nor the header is refused, and the message
        // quotes the seven-column header, though five columns read too.
        QTest::newRow("a capture's columns")
            << "# Orvellin trend 1\n# count: 4\nindex,code,volts\n"
            << "line 3: \"index,code,volts\" is neither a \"#\" line nor the column header "
               "\"start_utc,mean_v,rms_noise_uv,min_v,max_v,rms_noise_ci95_low_uv,"
               "rms_noise_ci95_high_uv\"";
    }
    // Only the refusal and its message are checked: no trend may come back.
    void refusesOtherFiles() {
        QFETCH(QString, text);
        QFETCH(QString, error);
        const TrendReading reading = readTrend(text.toStdString());
        QVERIFY(!reading.trend);
        QCOMPARE(QString::fromStdString(reading.error), error);
    }
};

}  // namespace

ORV_REGISTER_TEST(TrendTest);
#include "test_trend.moc"
