// SPDX-License-Identifier: GPL-3.0-or-later
#include <QList>
#include <cmath>
#include <numbers>
#include <numeric>
#include <optional>
#include <vector>

#include "analysis/histogram.h"
#include "analysis/noise.h"
#include "test_registry.h"
#include "test_signals.h"

using namespace orv::analysis;
using orv::test::gaussianBlock;
using orv::test::kMaxCode;
using orv::test::kMinCode;

namespace {

class NoiseTest final : public QObject {
    Q_OBJECT
private slots:
    void measuresGaussianNoise_data() {
        QTest::addColumn<double>("mean");
        QTest::addColumn<double>("rms");
        QTest::addColumn<int>("length");
        QTest::newRow("centred, 65535") << 0.0 << 10.0 << 65535;
        QTest::newRow("near positive full scale") << 8388000.0 << 10.0 << 65535;
        QTest::newRow("near negative full scale, odd length") << -8388000.0 << 10.0 << 4999;
        QTest::newRow("wide") << 1000.0 << 2000.0 << 65535;
    }
    void measuresGaussianNoise() {
        QFETCH(double, mean);
        QFETCH(double, rms);
        QFETCH(int, length);
        const auto codes = gaussianBlock(static_cast<std::size_t>(length), mean, rms, 20240611);
        const NoiseFigures noise = noiseFigures(codes);
        QCOMPARE(noise.count, static_cast<std::size_t>(length));
        // Rounding to codes adds 1/12 code^2 to the variance.
        const double quantisedRms = std::sqrt(rms * rms + 1.0 / 12.0);
        QVERIFY2(std::abs(noise.rms / quantisedRms - 1.0) < 0.02,
                 qPrintable(QString::number(noise.rms)));
        QCOMPARE(noise.overRangeCount, std::size_t{0});
        QVERIFY(noise.effectiveBits && noise.noiseFreeBits);
        QVERIFY(std::abs(*noise.effectiveBits - (24.0 - std::log2(quantisedRms))) < 0.03);
        QVERIFY(std::abs(noise.mean - mean) < 4.0 * rms / std::sqrt(length));
        const auto [lowest, highest] = std::minmax_element(codes.begin(), codes.end());
        QCOMPARE(noise.minimum, *lowest);
        QCOMPARE(noise.maximum, *highest);
        QCOMPARE(noise.peakToPeak, static_cast<double>(*highest - *lowest));
        QCOMPARE(*noise.noiseFreeBits, 24.0 - std::log2(noise.peakToPeak));
    }

    // The sums must not lose a digit at full scale: no noise is exactly none.
    // A block at an extreme code is all over range, though, and its spread
    // says nothing of the converter: no resolutions; one code short of the
    // extremes is in range.
    void isExactAtFullScale_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("overRange");
        QTest::newRow("most positive") << kMaxCode << true;
        QTest::newRow("most negative") << kMinCode << true;
        QTest::newRow("one below the most positive") << kMaxCode - 1 << false;
        QTest::newRow("one above the most negative") << kMinCode + 1 << false;
        QTest::newRow("zero") << 0 << false;
    }
    void isExactAtFullScale() {
        QFETCH(int, code);
        QFETCH(bool, overRange);
        const std::vector<std::int32_t> codes(65535, code);
        const NoiseFigures noise = noiseFigures(codes);
        QCOMPARE(noise.count, std::size_t{65535});
        QVERIFY(noise.mean == code);
        QVERIFY(noise.rms == 0.0);
        QVERIFY(noise.peakToPeak == 0.0);
        QCOMPARE(noise.overRangeCount, overRange ? std::size_t{65535} : std::size_t{0});
        QCOMPARE(noise.effectiveBits, overRange ? std::nullopt : std::optional<double>(24.0));
        QCOMPARE(noise.noiseFreeBits, overRange ? std::nullopt : std::optional<double>(24.0));
    }

    // Over range counts the results at either extreme code, however few,
    // wherever they fall; a single one takes the resolutions away.
    void countsTheResultsOverRange_data() {
        QTest::addColumn<QList<int>>("extremes");  // indices set to kMinCode (even) or kMaxCode
        QTest::newRow("none") << QList<int>{};
        QTest::newRow("first result") << QList<int>{0};
        QTest::newRow("last result") << QList<int>{4998};
        QTest::newRow("both ends of the scale") << QList<int>{3, 10, 11, 2000, 4001};
    }
    void countsTheResultsOverRange() {
        QFETCH(QList<int>, extremes);
        auto codes = gaussianBlock(4999, 0.0, 1000.0, 5);
        for (const int index : extremes) {
            codes[static_cast<std::size_t>(index)] = index % 2 == 0 ? kMinCode : kMaxCode;
        }
        const NoiseFigures noise = noiseFigures(codes);
        QCOMPARE(noise.overRangeCount, static_cast<std::size_t>(extremes.size()));
        QCOMPARE(noise.effectiveBits.has_value(), extremes.empty());
        QCOMPARE(noise.noiseFreeBits.has_value(), extremes.empty());
    }

    // Two values p and q times: variance p q (a - b)^2 / (p + q)^2. At the two
    // ends of the scale a sum of squares about zero would cancel badly.
    void measuresTwoFullScaleValues() {
        std::vector<std::int32_t> codes(65535, kMaxCode);
        std::fill(codes.begin(), codes.begin() + 32768, kMinCode);
        const NoiseFigures noise = noiseFigures(codes);
        const double p = 32768.0;
        const double q = 32767.0;
        const double span = 16777215.0;
        QCOMPARE(noise.rms, std::sqrt(p * q) * span / (p + q));
        QCOMPARE(noise.mean, (q * kMaxCode - p * 8388608.0) / (p + q));
        QCOMPARE(noise.peakToPeak, span);
        QCOMPARE(noise.overRangeCount, std::size_t{65535});
    }

    // Less than a code of noise cannot resolve more than the converter's 24 bits.
    void capsTheResolutionAt24Bits() {
        std::vector<std::int32_t> codes(1000, 5);
        codes[0] = 6;
        const NoiseFigures noise = noiseFigures(codes);
        QVERIFY(noise.rms < 0.1);
        QCOMPARE(noise.effectiveBits, std::optional<double>(24.0));
        QCOMPARE(noise.noiseFreeBits, std::optional<double>(24.0));
    }

    void givesZerosForNoBlock() {
        const NoiseFigures noise = noiseFigures({});
        QCOMPARE(noise.count, std::size_t{0});
        QCOMPARE(noise.rms, 0.0);
        QCOMPARE(noise.overRangeCount, std::size_t{0});
        QVERIFY(!noise.effectiveBits && !noise.noiseFreeBits);
        QVERIFY(histogram({}, noise).counts.empty());
    }

    void countsOneBinPerCode() {
        const std::vector<std::int32_t> codes{-3, -3, 0, -2, -3, 0};
        const Histogram result = histogram(codes, noiseFigures(codes));
        QCOMPARE(result.firstCode, -3.5);  // bin i's centre is code -3 + i
        QCOMPARE(result.binWidth, 1.0);
        QCOMPARE(result.counts, (std::vector<std::uint32_t>{3, 1, 0, 2}));
        QCOMPARE(result.normal.size(), result.counts.size());
    }

    // Up to 1024 codes of span one bin per code; beyond, bins of w whole
    // codes, w the fewest that need at most 256 bins. The span's two ends
    // and its middle.
    void choosesTheBins_data() {
        QTest::addColumn<int>("span");
        QTest::addColumn<int>("bins");
        QTest::addColumn<int>("width");
        QTest::newRow("one code") << 1 << 1 << 1;
        QTest::newRow("1024 codes") << 1024 << 1024 << 1;
        QTest::newRow("1025 codes") << 1025 << 205 << 5;
        QTest::newRow("1300 codes") << 1300 << 217 << 6;
        QTest::newRow("2560 codes") << 2560 << 256 << 10;
        QTest::newRow("2561 codes") << 2561 << 233 << 11;
        QTest::newRow("full scale") << 16777216 << 256 << 65536;
    }
    void choosesTheBins() {
        QFETCH(int, span);
        QFETCH(int, bins);
        QFETCH(int, width);
        const std::int32_t first = span > 1024 ? kMinCode : -100;
        const std::int32_t last = static_cast<std::int32_t>(first + (span - 1));
        const std::vector<std::int32_t> codes{first, last, first + (last - first) / 2, last};
        const Histogram result = histogram(codes, noiseFigures(codes));
        QCOMPARE(result.counts.size(), static_cast<std::size_t>(bins));
        QCOMPARE(result.binWidth, static_cast<double>(width));
        QCOMPARE(result.firstCode, first - 0.5);
        QCOMPARE(std::accumulate(result.counts.begin(), result.counts.end(), std::size_t{0}),
                 codes.size());
        QVERIFY(result.counts.front() > 0);
        QVERIFY(result.counts.back() > 0);
    }

    // Every code of a span once: each bin holds exactly its width in codes
    // (the last what is left), so a flat block draws flat, with no comb of
    // bins one code wider than their neighbours, for every span from 1025
    // to 1300 codes and a few wide ones; and no fewer whole codes per bin
    // would do.
    void fillsWideBinsEvenly() {
        for (const std::int32_t span : [] {
                 std::vector<std::int32_t> spans{2560, 4097, 16385, 65535};
                 for (std::int32_t span = 1025; span <= 1300; ++span) {
                     spans.push_back(span);
                 }
                 return spans;
             }()) {
            std::vector<std::int32_t> codes(static_cast<std::size_t>(span));
            std::iota(codes.begin(), codes.end(), -12345);
            const Histogram result = histogram(codes, noiseFigures(codes));
            const auto width = static_cast<std::int64_t>(result.binWidth);
            const auto bins = static_cast<std::int64_t>(result.counts.size());
            QCOMPARE(result.binWidth, static_cast<double>(width));
            QVERIFY2(bins <= 256 && (bins - 1) * width < span && bins * width >= span,
                     qPrintable(QString("span %1: %2 bins of %3").arg(span).arg(bins).arg(width)));
            QVERIFY2((span + width - 2) / (width - 1) > 256,
                     qPrintable(QString("span %1: bins of %2 codes").arg(span).arg(width)));
            QCOMPARE(result.firstCode, -12345.5);
            for (std::int64_t bin = 0; bin + 1 < bins; ++bin) {
                QCOMPARE(result.counts[static_cast<std::size_t>(bin)],
                         static_cast<std::uint32_t>(width));
            }
            QCOMPARE(static_cast<std::int64_t>(result.counts.back()), span - (bins - 1) * width);
        }
    }

    // The normal curve integrates to the count and peaks at the mean, with
    // one code per bin and with wide bins alike: the expected count of a bin
    // is the density there times its width.
    void predictsTheNormalCurve_data() {
        QTest::addColumn<double>("rms");
        QTest::newRow("one code per bin") << 10.0;
        QTest::newRow("wide bins") << 2000.0;
    }
    void predictsTheNormalCurve() {
        QFETCH(double, rms);
        const auto codes = gaussianBlock(65535, 200.0, rms, 7);
        const NoiseFigures noise = noiseFigures(codes);
        const Histogram result = histogram(codes, noise);
        QCOMPARE(result.normal.size(), result.counts.size());
        const double total = std::accumulate(result.normal.begin(), result.normal.end(), 0.0);
        QVERIFY2(std::abs(total / 65535.0 - 1.0) < 1e-3, qPrintable(QString::number(total)));
        const auto peak = std::max_element(result.normal.begin(), result.normal.end());
        const double peakCentre =
            result.firstCode +
            (static_cast<double>(peak - result.normal.begin()) + 0.5) * result.binWidth;
        QVERIFY(std::abs(peakCentre - noise.mean) <= 0.5 * result.binWidth);
        // The density 1 / (sqrt(2 pi) RMS) per code near the peak, times the
        // codes a bin holds (the peak bin's centre within half a bin of the
        // mean: for wide bins, a few tenths of an RMS, so a few per cent lower).
        const double offset = (peakCentre - noise.mean) / noise.rms;
        const double expected = 65535.0 * result.binWidth * std::exp(-offset * offset / 2.0) /
                                (std::sqrt(2.0 * std::numbers::pi) * noise.rms);
        QVERIFY2(std::abs(*peak / expected - 1.0) < 1e-6,
                 qPrintable(QString("%1, expected %2").arg(*peak).arg(expected)));
    }
};

}  // namespace

ORV_REGISTER_TEST(NoiseTest);
#include "test_noise.moc"
