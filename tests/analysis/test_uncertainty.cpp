// SPDX-License-Identifier: GPL-3.0-or-later
#include <QList>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "analysis/noise.h"
#include "analysis/uncertainty.h"
#include "test_registry.h"
#include "test_signals.h"

using namespace orv::analysis;
using orv::test::Gaussian;
using orv::test::gaussianBlock;
using orv::test::kMaxCode;
using orv::test::quantise;

namespace {

using NoNormality = NoiseUncertainty::NoNormality;

// First-order autoregressive noise of standard deviation `rms` and lag-1
// correlation `phi`, started in its stationary state.
std::vector<std::int32_t> autoregressiveBlock(std::size_t length, double phi, double rms,
                                              std::uint32_t seed) {
    Gaussian gaussian(seed);
    std::vector<std::int32_t> codes(length);
    double value = rms * gaussian.next();
    const double innovation = rms * std::sqrt(1.0 - phi * phi);
    for (auto& code : codes) {
        code = quantise(value);
        value = phi * value + innovation * gaussian.next();
    }
    return codes;
}

class UncertaintyTest final : public QObject {
    Q_OBJECT
private slots:
    // Against scipy.stats.chi2.ppf, from 1 to 65534 degrees of freedom (a
    // fractional one too) and far into both tails.
    void chiSquareQuantileMatchesTables_data() {
        QTest::addColumn<double>("probability");
        QTest::addColumn<double>("dof");
        QTest::addColumn<double>("expected");
        QTest::newRow("1 dof, low") << 0.025 << 1.0 << 0.0009820691171752555;
        QTest::newRow("1 dof, high") << 0.975 << 1.0 << 5.023886187314888;
        QTest::newRow("2 dof, far low") << 1e-6 << 2.0 << 2.0000010000006676e-06;
        QTest::newRow("2 dof, far high") << 0.999999 << 2.0 << 27.631021115871036;
        QTest::newRow("10 dof, low") << 0.025 << 10.0 << 3.2469727802368413;
        QTest::newRow("10 dof, high") << 0.975 << 10.0 << 20.483177350807388;
        QTest::newRow("99 dof, low") << 0.025 << 99.0 << 73.36108019128368;
        QTest::newRow("99 dof, high") << 0.975 << 99.0 << 128.4219886438403;
        QTest::newRow("65534 dof, low") << 0.025 << 65534.0 << 64826.32427105848;
        QTest::newRow("65534 dof, high") << 0.975 << 65534.0 << 66245.46433238917;
        QTest::newRow("0.3 dof, median") << 0.5 << 0.3 << 0.012469611517980431;
        QTest::newRow("5 dof, 1e-9") << 1e-9 << 5.0 << 0.0008122895656656541;
    }
    void chiSquareQuantileMatchesTables() {
        QFETCH(double, probability);
        QFETCH(double, dof);
        QFETCH(double, expected);
        const double quantile = chiSquareQuantile(probability, dof);
        QVERIFY2(std::abs(quantile / expected - 1.0) < 1e-9,
                 qPrintable(QString::number(quantile, 'g', 17)));
    }

    // The mean range of n standard normal results: 2 / sqrt(pi) and
    // 3 / sqrt(pi) exactly for 2 and 3, then Harter's (1960) tables.
    void expectedRangeMatchesTables_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("expected");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("1") << 1 << 0.0 << 0.0;
        QTest::newRow("2") << 2 << 2.0 / std::sqrt(std::numbers::pi) << 1e-9;
        QTest::newRow("3") << 3 << 3.0 / std::sqrt(std::numbers::pi) << 1e-9;
        QTest::newRow("10") << 10 << 3.0775 << 1e-4;
        QTest::newRow("100") << 100 << 5.0152 << 1e-4;
        QTest::newRow("1000") << 1000 << 6.4829 << 1e-4;
    }
    void expectedRangeMatchesTables() {
        QFETCH(int, count);
        QFETCH(double, expected);
        QFETCH(double, tolerance);
        const double range = expectedRangeSigmas(static_cast<std::size_t>(count));
        QVERIFY2(std::abs(range - expected) <= tolerance,
                 qPrintable(QString::number(range, 'g', 9)));
    }

    // Over many Gaussian blocks of known deviation, the 95 % interval holds
    // the true deviation about 95 % of the time, and the mean peak-to-peak
    // is the expected one (the count's expected range is checked here by
    // simulation up to 65535 results, where the tables stop).
    void intervalCoversTrueDeviation_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("blocks");
        QTest::newRow("100") << 100 << 400;
        QTest::newRow("1000") << 1000 << 400;
        QTest::newRow("65535") << 65535 << 200;
    }
    void intervalCoversTrueDeviation() {
        QFETCH(int, length);
        QFETCH(int, blocks);
        constexpr double kSigma = 10.0;
        // Rounding to codes adds 1/12 code^2 to the variance.
        const double trueRms = std::sqrt(kSigma * kSigma + 1.0 / 12.0);
        int covered = 0;
        double peakToPeakSum = 0.0;
        double expectedSum = 0.0;
        for (int block = 0; block < blocks; ++block) {
            const auto codes = gaussianBlock(static_cast<std::size_t>(length), 1000.0, kSigma,
                                             static_cast<std::uint32_t>(7000 + block));
            const NoiseFigures noise = noiseFigures(codes);
            const NoiseUncertainty uncertainty = noiseUncertainty(codes, noise);
            QVERIFY(uncertainty.rmsCi95 && uncertainty.ppExpected);
            QVERIFY(uncertainty.rmsCi95->low < noise.rms && noise.rms < uncertainty.rmsCi95->high);
            covered += uncertainty.rmsCi95->low <= trueRms && trueRms <= uncertainty.rmsCi95->high;
            peakToPeakSum += noise.peakToPeak;
            expectedSum += *uncertainty.ppExpected;
        }
        const double coverage = static_cast<double>(covered) / blocks;
        QVERIFY2(coverage >= 0.92 && coverage <= 0.98, qPrintable(QString::number(coverage)));
        // The mean range of the true deviation closely; the figure, at each
        // block's own RMS (a little low on average at 100 results), nearly.
        const double meanRange = peakToPeakSum / blocks / trueRms;
        QVERIFY2(std::abs(meanRange / expectedRangeSigmas(static_cast<std::size_t>(length)) - 1.0) <
                     0.01,
                 qPrintable(QString::number(meanRange)));
        QVERIFY2(std::abs(peakToPeakSum / expectedSum - 1.0) < 0.02,
                 qPrintable(QString::number(peakToPeakSum / expectedSum)));
    }

    // Correlated results are worth fewer independent ones: the interval is
    // widened (and says so) enough to hold the true deviation about 95 % of
    // the time again, with either sign of correlation; the lag-1 figure
    // reads the correlation the block was made with.
    void correlatedResultsWidenTheInterval_data() {
        QTest::addColumn<double>("phi");
        QTest::newRow("0.5") << 0.5;
        QTest::newRow("-0.5") << -0.5;
        QTest::newRow("0.9") << 0.9;
    }
    void correlatedResultsWidenTheInterval() {
        QFETCH(double, phi);
        constexpr std::size_t kLength = 1000;
        constexpr int kBlocks = 400;
        constexpr double kSigma = 10.0;
        const double trueRms = std::sqrt(kSigma * kSigma + 1.0 / 12.0);
        int covered = 0;
        for (int block = 0; block < kBlocks; ++block) {
            const auto codes =
                autoregressiveBlock(kLength, phi, kSigma, static_cast<std::uint32_t>(900 + block));
            const NoiseFigures noise = noiseFigures(codes);
            const NoiseUncertainty uncertainty = noiseUncertainty(codes, noise);
            QVERIFY(uncertainty.lag1 && uncertainty.rmsCi95);
            QVERIFY2(std::abs(*uncertainty.lag1 - phi) < 4.0 / std::sqrt(kLength),
                     qPrintable(QString::number(*uncertainty.lag1)));
            QVERIFY(uncertainty.lag1OutsideBand);
            QVERIFY(uncertainty.fromEffectiveCount);
            QVERIFY(uncertainty.effectiveCount < 0.8 * kLength);
            covered += uncertainty.rmsCi95->low <= trueRms && trueRms <= uncertainty.rmsCi95->high;
        }
        const double coverage = static_cast<double>(covered) / kBlocks;
        QVERIFY2(coverage >= 0.92 && coverage <= 0.98, qPrintable(QString::number(coverage)));
    }

    // K^2's false alarms at 5 % on Gaussian blocks from 2 to 100 codes RMS:
    // integer codes of that much noise are near enough normal. White blocks
    // stay inside the lag-1 band about as often.
    void normalityHoldsItsFalseAlarmRate_data() {
        QTest::addColumn<double>("rms");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("blocks");
        QTest::newRow("2 codes, 1000") << 2.0 << 1000 << 400;
        QTest::newRow("2 codes, 65535") << 2.0 << 65535 << 100;
        QTest::newRow("5 codes, 200") << 5.0 << 200 << 400;
        QTest::newRow("100 codes, 1000") << 100.0 << 1000 << 400;
    }
    void normalityHoldsItsFalseAlarmRate() {
        QFETCH(double, rms);
        QFETCH(int, length);
        QFETCH(int, blocks);
        int alarms = 0;
        int correlated = 0;
        for (int block = 0; block < blocks; ++block) {
            const auto codes = gaussianBlock(static_cast<std::size_t>(length), -5000.0, rms,
                                             static_cast<std::uint32_t>(31 + block));
            const NoiseUncertainty uncertainty = noiseUncertainty(codes, noiseFigures(codes));
            QCOMPARE(uncertainty.noNormality, NoNormality::None);
            QVERIFY(uncertainty.normalityP && *uncertainty.normalityP >= 0.0 &&
                    *uncertainty.normalityP <= 1.0);
            alarms += *uncertainty.normalityP < 0.05;
            correlated += uncertainty.lag1OutsideBand;
        }
        QVERIFY2(alarms <= 0.08 * blocks, qPrintable(QString::number(alarms)));
        QVERIFY2(correlated <= 0.08 * blocks, qPrintable(QString::number(correlated)));
    }

    // Blocks far from normal are flagged beyond doubt.
    void normalityFlagsNonGaussianBlocks_data() {
        QTest::addColumn<QList<int>>("codes");
        std::mt19937 engine(5);
        QList<int> uniform;
        QList<int> twoLevel;
        for (int i = 0; i < 1000; ++i) {
            uniform.append(static_cast<int>(engine() % 201) - 100);
            twoLevel.append((engine() & 1U) != 0 ? 50 : -50);
        }
        QTest::newRow("uniform") << uniform;
        QTest::newRow("two levels") << twoLevel;
    }
    void normalityFlagsNonGaussianBlocks() {
        QFETCH(QList<int>, codes);
        const std::vector<std::int32_t> block(codes.begin(), codes.end());
        const NoiseUncertainty uncertainty = noiseUncertainty(block, noiseFigures(block));
        QVERIFY(uncertainty.normalityP);
        QVERIFY2(*uncertainty.normalityP < 1e-10,
                 qPrintable(QString::number(*uncertainty.normalityP)));
    }

    // Where K^2 means nothing it is not given, and the reason is.
    void normalityAbsentWithItsReason() {
        const auto quiet = gaussianBlock(1000, 0.0, 0.5, 3);
        QCOMPARE(noiseUncertainty(quiet, noiseFigures(quiet)).noNormality,
                 NoNormality::UnderOneCode);
        const auto few = gaussianBlock(kLeastNormalityCount - 1, 0.0, 50.0, 3);
        QCOMPARE(noiseUncertainty(few, noiseFigures(few)).noNormality, NoNormality::TooFew);
        auto clipped = gaussianBlock(1000, 0.0, 50.0, 3);
        clipped[500] = kMaxCode;
        const NoiseUncertainty clippedUncertainty =
            noiseUncertainty(clipped, noiseFigures(clipped));
        QCOMPARE(clippedUncertainty.noNormality, NoNormality::OverRange);
        QVERIFY(!clippedUncertainty.rmsCi95);
        for (const std::vector<std::int32_t>* block :
             std::initializer_list<const std::vector<std::int32_t>*>{&quiet, &few, &clipped}) {
            QVERIFY(!noiseUncertainty(*block, noiseFigures(*block)).normalityP);
        }
        // A constant block: no spread, no correlation, an interval of nothing.
        const std::vector<std::int32_t> constant(100, 12345);
        const NoiseUncertainty flat = noiseUncertainty(constant, noiseFigures(constant));
        QVERIFY(!flat.lag1);
        QVERIFY(flat.rmsCi95 && flat.rmsCi95->low == 0.0 && flat.rmsCi95->high == 0.0);
        QCOMPARE(flat.ppExpected, std::optional<double>(0.0));
        const std::vector<std::int32_t> single(1, 7);
        const NoiseUncertainty one = noiseUncertainty(single, noiseFigures(single));
        QVERIFY(!one.rmsCi95 && !one.ppExpected && !one.lag1 && !one.normalityP);
    }
};

}  // namespace

ORV_REGISTER_TEST(UncertaintyTest);
#include "test_uncertainty.moc"
