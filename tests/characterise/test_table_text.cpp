// SPDX-License-Identifier: GPL-3.0-or-later
// The noise table as CSV and as a datasheet's Markdown table.

#include "characterise/table_text.h"
#include "test_registry.h"

using namespace orv::characterise;
using orv::capture::MicrovoltInterval;

namespace {

NoiseCell cellOf(int gain, double rate, double rmsUv) {
    return {.gain = gain,
            .rateSps = rate,
            .count = 256,
            .rmsNoiseUv = rmsUv,
            .ppNoiseUv = 6.5 * rmsUv,
            .effectiveBits = 22.456,
            .noiseFreeBits = 19.75,
            .meanV = -1.25e-7};
}

// A cell whose input was past full scale: 200 of its results at an
// extreme code, its spread the clipping's, not the converter's noise.
NoiseCell overRangeCell(int gain, double rate) {
    return {.gain = gain,
            .rateSps = rate,
            .count = 256,
            .rmsNoiseUv = 30000.0,
            .ppNoiseUv = 78125.0,
            .effectiveBits = std::nullopt,
            .noiseFreeBits = std::nullopt,
            .meanV = 0.0390625,
            .overRangeCount = 200};
}

class TableTextTest final : public QObject {
    Q_OBJECT
private slots:
    void writesMicrovoltsToThreeDigits_data() {
        QTest::addColumn<double>("uv");
        QTest::addColumn<QString>("text");
        QTest::newRow("below one") << 0.22149 << "0.221";
        QTest::newRow("below a tenth") << 0.060249 << "0.0602";
        QTest::newRow("tens") << 21.94 << "21.9";
        QTest::newRow("hundreds") << 123.4 << "123";
        QTest::newRow("thousands keep their digits") << 1234.4 << "1234";
        QTest::newRow("rounding into the next digit") << 0.099996 << "0.100";
        QTest::newRow("rounding to ten") << 9.9996 << "10.0";
        QTest::newRow("no noise") << 0.0 << "0.00";
    }
    void writesMicrovoltsToThreeDigits() {
        QFETCH(double, uv);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(figureText(cellOf(1, 10.0, uv), TableFigure::RmsNoiseUv)),
                 text);
    }

    // A cell over range keeps its count of those results and its volts,
    // but has no resolutions and no interval; the interval and the expected
    // peak-to-peak come last, empty where a cell has none.
    void writesOneCsvRowPerCell() {
        NoiseCell withInterval = cellOf(1, 2.5, 0.221);
        withInterval.rmsNoiseCi95Uv = MicrovoltInterval{0.2034, 0.2427};
        withInterval.ppNoiseExpectedUv = 1.3;
        const std::vector<NoiseCell> cells{withInterval, cellOf(64, 30000.0, 6.59),
                                           overRangeCell(64, 1000.0)};
        QCOMPARE(QString::fromStdString(cellsCsv(cells)),
                 QString("gain,rate_sps,rms_noise_uv,pp_noise_uv,effective_resolution_bits,"
                         "noise_free_resolution_bits,mean_v,over_range_count,"
                         "rms_noise_ci95_low_uv,rms_noise_ci95_high_uv,pp_noise_expected_uv\n"
                         "1,2.5,0.221,1.4365,22.456,19.75,-1.25e-07,0,0.2034,0.2427,1.3\n"
                         "64,30000,6.59,42.835,22.456,19.75,-1.25e-07,0,,,\n"
                         "64,1000,30000,78125,,,0.0390625,200,,,\n"));
    }

    // The interval beside the RMS noise only, each bound as the RMS is
    // written; nothing for a cell without one or over range.
    void writesTheIntervalBesideTheRms_data() {
        QTest::addColumn<int>("figureCode");
        QTest::addColumn<bool>("interval");
        QTest::addColumn<bool>("overRange");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("withInterval");
        const auto rms = int(TableFigure::RmsNoiseUv);
        QTest::newRow("RMS") << rms << true << false << QString::fromUtf8("0.409 … 1.00")
                             << QString::fromUtf8("0.421 (0.409 … 1.00)");
        QTest::newRow("RMS without an interval") << rms << false << false << ""
                                                 << "0.421";
        QTest::newRow("RMS over range") << rms << true << true << ""
                                        << "over range";
        QTest::newRow("effective bits") << int(TableFigure::EffectiveBits) << true << false
                                        << QString::fromUtf8("0.409 … 1.00") << "22.46";
    }
    void writesTheIntervalBesideTheRms() {
        QFETCH(int, figureCode);
        QFETCH(bool, interval);
        QFETCH(bool, overRange);
        QFETCH(QString, text);
        QFETCH(QString, withInterval);
        NoiseCell cell = overRange ? overRangeCell(1, 10.0) : cellOf(1, 10.0, 0.4214);
        if (interval) {
            // Each bound to three significant digits of its own.
            cell.rmsNoiseCi95Uv = MicrovoltInterval{0.40912, 0.99951};
        }
        QCOMPARE(QString::fromStdString(intervalText(cell)), text);
        QCOMPARE(QString::fromStdString(figureWithIntervalText(cell, TableFigure(figureCode))),
                 withInterval);
    }

    // The interval's grid is the RMS table's: the plan's rows and columns,
    // "over range" and unmeasured cells as there, a cell without an
    // interval empty.
    void writesTheIntervalsTable() {
        SweepPlan plan;
        plan.gains = {1, 64};
        plan.rates = {10.0, 2.5};
        NoiseCell measured = cellOf(1, 10.0, 0.434);
        measured.rmsNoiseCi95Uv = MicrovoltInterval{0.3812, 0.50456};
        const std::vector<NoiseCell> cells{measured, overRangeCell(64, 10.0), cellOf(1, 2.5, 0.2)};
        QCOMPARE(QString::fromStdString(markdownIntervalTable(plan, cells)),
                 QString::fromUtf8("| SPS \\ gain | 1 | 64 |\n"
                                   "|---:|---:|---:|\n"
                                   "| 10 | 0.381 … 0.505 | over range |\n"
                                   "| 2.5 | | |\n"));
    }

    // Rows are the plan's rates, columns its gains, in the plan's order; a
    // cell not measured (a run stopped) stays empty.
    void writesADatasheetTable() {
        SweepPlan plan;
        plan.gains = {1, 64};
        plan.rates = {10.0, 2.5};
        const std::vector<NoiseCell> cells{cellOf(1, 10.0, 0.434), cellOf(64, 10.0, 0.12),
                                           cellOf(1, 2.5, 0.221)};
        QCOMPARE(QString::fromStdString(markdownTable(plan, cells, TableFigure::RmsNoiseUv)),
                 QString("| SPS \\ gain | 1 | 64 |\n"
                         "|---:|---:|---:|\n"
                         "| 10 | 0.434 | 0.120 |\n"
                         "| 2.5 | 0.221 | |\n"));
        QCOMPARE(QString::fromStdString(markdownTable(plan, cells, TableFigure::NoiseFreeBits))
                     .section('\n', 2, 2),
                 QString("| 10 | 19.75 | 19.75 |"));
        QCOMPARE(QString::fromStdString(markdownTable(plan, cells, TableFigure::EffectiveBits))
                     .section('\n', 3, 3),
                 QString("| 2.5 | 22.46 | |"));
    }

    // A cell with any result over range has no figure to show, whichever
    // is chosen: not its µV, which are the clipping's.
    void saysOverRangeInPlaceOfEveryFigure_data() {
        QTest::addColumn<int>("figureCode");
        QTest::newRow("µV RMS") << int(TableFigure::RmsNoiseUv);
        QTest::newRow("effective bits") << int(TableFigure::EffectiveBits);
        QTest::newRow("noise-free bits") << int(TableFigure::NoiseFreeBits);
    }
    void saysOverRangeInPlaceOfEveryFigure() {
        QFETCH(int, figureCode);
        const auto figure = TableFigure(figureCode);
        SweepPlan plan;
        plan.gains = {1, 64};
        plan.rates = {1000.0};
        const std::vector<NoiseCell> cells{cellOf(1, 1000.0, 3.99), overRangeCell(64, 1000.0)};
        QVERIFY(!figureValue(cells[1], figure));
        const QString row =
            QString::fromStdString(markdownTable(plan, cells, figure)).section('\n', 2, 2);
        QCOMPARE(row, "| 1000 | " + QString::fromStdString(figureText(cells[0], figure)) +
                          " | over range |");
    }
};

}  // namespace

ORV_REGISTER_TEST(TableTextTest);
#include "test_table_text.moc"
