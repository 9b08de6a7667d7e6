// SPDX-License-Identifier: GPL-3.0-or-later
#include <QList>
#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/density.h"
#include "test_registry.h"
#include "test_signals.h"

using namespace orv::analysis;
using orv::test::Gaussian;
using orv::test::gaussianBlock;
using orv::test::quantise;

namespace {

// Gaussian noise of `rms` codes under a sine of `amplitude` codes at
// `frequency` cycles per result, with harmonics of the given amplitudes
// (relative to the sine's) from the 2nd on.
std::vector<std::int32_t> noisyTone(std::size_t length, double rms, double amplitude,
                                    double frequency, const QList<double>& harmonics,
                                    std::uint32_t seed) {
    Gaussian gaussian(seed);
    std::vector<std::int32_t> codes(length);
    for (std::size_t n = 0; n < length; ++n) {
        const double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(n) + 0.3;
        double value = amplitude * std::sin(phase);
        for (qsizetype h = 0; h < harmonics.size(); ++h) {
            value += amplitude * harmonics[h] * std::sin(static_cast<double>(h + 2) * phase + 1.1);
        }
        codes[n] = quantise(value + rms * gaussian.next());
    }
    return codes;
}

class DensityTest final : public QObject {
    Q_OBJECT
private slots:
    // White noise of variance s^2 (rounding's 1/12 code^2 included) has the
    // one-sided density 2 s^2 per cycle per result: sqrt(2) s, whatever
    // tone, harmonics or offset stand beside it, the tone's lines left out.
    void whiteNoiseReadsItsDensity_data() {
        QTest::addColumn<double>("rms");
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<QList<double>>("harmonics");
        QTest::newRow("noise alone") << 3.0 << 0.0 << 0.0 << QList<double>{};
        QTest::newRow("full-scale tone")
            << 3.0 << orv::test::kFullScaleAmplitude << 0.0317 << QList<double>{};
        QTest::newRow("full-scale tone, harmonics at -60 dBc, folded")
            << 3.0 << 0.9 * orv::test::kFullScaleAmplitude << 0.1379
            << QList<double>{1e-3, 1e-3, 1e-3, 1e-3, 1e-3};
        QTest::newRow("tone near DC, wide noise")
            << 200.0 << 1e6 << 3.0 / 65535.0 << QList<double>{1e-2};
        QTest::newRow("one code") << 1.0 << 0.0 << 0.0 << QList<double>{};
    }
    void whiteNoiseReadsItsDensity() {
        QFETCH(double, rms);
        QFETCH(double, amplitude);
        QFETCH(double, frequency);
        QFETCH(QList<double>, harmonics);
        const auto codes = noisyTone(65535, rms, amplitude, frequency, harmonics, 77);
        const std::optional<double> tone =
            amplitude > 0.0 ? std::optional<double>(frequency) : std::nullopt;
        const std::optional<double> density = noiseDensity(codes, tone);
        QVERIFY(density);
        const double expected = std::sqrt(2.0 * (rms * rms + 1.0 / 12.0));
        QVERIFY2(std::abs(*density / expected - 1.0) < 0.03,
                 qPrintable(QString("%1, expected %2").arg(*density).arg(expected)));
    }

    // For each window, the density summed over the band is the noise's
    // variance (its integral over frequency), and the default segment gives
    // at least 8 segments where twice it would not.
    void densityHoldsTheVariance_data() {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("length");
        QTest::newRow("hann, 65535") << static_cast<int>(DensityWindow::Hann) << 65535;
        QTest::newRow("blackman-harris, 10000")
            << static_cast<int>(DensityWindow::BlackmanHarris) << 10000;
        QTest::newRow("flat-top, 65535") << static_cast<int>(DensityWindow::FlatTop) << 65535;
        QTest::newRow("hann, 72: the shortest") << static_cast<int>(DensityWindow::Hann) << 72;
    }
    void densityHoldsTheVariance() {
        QFETCH(int, window);
        QFETCH(int, length);
        const auto count = static_cast<std::size_t>(length);
        const std::size_t segment = defaultSegment(count);
        QVERIFY(segment >= kLeastSegment);
        QCOMPARE(segment & (segment - 1), std::size_t{0});
        const auto spectrum = welchDensity(gaussianBlock(count, -3e6, 40.0, 5), segment,
                                           static_cast<DensityWindow>(window));
        QVERIFY(spectrum);
        QVERIFY(spectrum->segments >= 8);
        QVERIFY((count - 2 * segment) / segment + 1 < 8);
        QCOMPARE(spectrum->density.size(), segment / 2 + 1);
        QCOMPARE(spectrum->frequency.back(), 0.5);
        double variance = 0.0;
        for (const double d : spectrum->density) {
            variance += d / static_cast<double>(segment);
        }
        // The line removed from each segment takes two of its degrees of
        // freedom; the variance itself is known to sqrt(2 / N) or so.
        const double expected =
            (40.0 * 40.0 + 1.0 / 12.0) * (1.0 - 2.0 / static_cast<double>(segment));
        const double tolerance = 4.0 * std::sqrt(2.0 / length) + 0.01;
        QVERIFY2(std::abs(variance / expected - 1.0) < tolerance,
                 qPrintable(QString::number(variance / expected)));
        QVERIFY(spectrum->degreesOfFreedom > spectrum->segments &&
                spectrum->degreesOfFreedom < 2.0 * spectrum->segments);
    }

    // What cannot be averaged is not.
    void refusesWhatItCannotAverage() {
        const auto codes = gaussianBlock(100, 0.0, 5.0, 1);
        QVERIFY(!welchDensity(codes, kLeastSegment - 1, DensityWindow::Hann));
        QVERIFY(!welchDensity(codes, 101, DensityWindow::Hann));
        QVERIFY(welchDensity(codes, 100, DensityWindow::Hann));
        QCOMPARE(defaultSegment(71), std::size_t{0});
        QVERIFY(!noiseDensity(std::vector<std::int32_t>(71, 0), std::nullopt));
        QVERIFY(!noiseDensity({}, 0.1));
        for (const DensityWindow window :
             {DensityWindow::Hann, DensityWindow::BlackmanHarris, DensityWindow::FlatTop}) {
            QCOMPARE(densityWindowNamed(densityWindowName(window)), window);
        }
        QVERIFY(!densityWindowNamed("hanning"));
    }
};

}  // namespace

ORV_REGISTER_TEST(DensityTest);
#include "test_density.moc"
