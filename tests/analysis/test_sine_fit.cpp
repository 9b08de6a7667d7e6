// SPDX-License-Identifier: GPL-3.0-or-later
// The sine fit against sines whose frequency, amplitude, phase, offset and
// harmonics are set, and whose noise (what the block really holds) is known.
#include <QList>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "analysis/figures.h"
#include "analysis/sine_fit.h"
#include "test_registry.h"
#include "test_signals.h"

using namespace orv::analysis;
using orv::test::decibels;
using orv::test::gaussianBlock;
using orv::test::Harmonic;
using orv::test::kFullScaleAmplitude;
using orv::test::KnownBlock;
using orv::test::knownTone;

Q_DECLARE_METATYPE(Harmonic)

namespace {

constexpr double kPhase = 0.3;  // knownTone's sine phase; its cosine phase is this less pi/2

QString pair(double got, double expected) {
    return QString("got %1, expected %2").arg(got, 0, 'g', 12).arg(expected, 0, 'g', 12);
}

class SineFitTest final : public QObject {
    Q_OBJECT
private slots:
    // Each parameter as set, to within several of its standard deviations
    // for the noise, from a start up to half a bin off.
    // With the residual's RMS sigma over N results and amplitude A, those
    // are about sigma sqrt(2/N) for the amplitude, sigma / sqrt(N) for the
    // offset, sqrt(12) sigma / (2 pi A sqrt(N)) cycles over the block for
    // the frequency and 2 sigma / (A sqrt(N)) radians for the phase at the
    // first result, growing some twofold at under two cycles, where the
    // parameters trade with each other: the bounds are 10 of those (sigma
    // the noise and harmonics together; a harmonic's amplitude within 10
    // sigma sqrt(2/N) of the noise alone). The residual power is the mean
    // square of the noise the block holds: fitting p parameters takes out
    // about p results' worth of it, which N - p puts back, so the SINAD
    // (over noise and harmonics) is true within 0.05 dB (0.01 dB at one
    // standard deviation for 3000 results).
    void fitsASine_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("cycles");
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<double>("offset");
        QTest::addColumn<QList<Harmonic>>("harmonics");
        QTest::addColumn<double>("noiseRms");
        QTest::addColumn<double>("startBins");  // the start frequency, in bins
        // 50 Hz at 30000 SPS: 5 cycles, too close to DC for the spectrum.
        QTest::newRow("50 Hz at 30000 SPS, 3000 results")
            << 3000 << 5.0 << 4e6 << -12345.6 << QList<Harmonic>{} << 1000.0 << 5.0;
        QTest::newRow("1.6 cycles")
            << 4096 << 1.6 << 4e6 << 0.0 << QList<Harmonic>{} << 100.0 << 2.0;
        QTest::newRow("2.6 cycles, rounding alone")
            << 4096 << 2.6 << kFullScaleAmplitude << 0.0 << QList<Harmonic>{} << 0.0 << 3.0;
        // The spectrum's peak bin lies within half a bin of the tone; its
        // lobe's centre closer still.
        QTest::newRow("off-bin, started at the bin below")
            << 4096 << 100.37 << 1e6 << 500.0 << QList<Harmonic>{} << 30.0 << 100.0;
        QTest::newRow("off-bin, started at the bin above")
            << 4096 << 100.63 << 1e6 << 500.0 << QList<Harmonic>{} << 30.0 << 101.0;
        // The harmonic is fitted, not left in the residual: SINAD some 9 dB
        // under the SNR all the same.
        QTest::newRow("with a 2nd at -60 dBc")
            << 3000 << 5.0 << 4e6 << 0.0 << QList<Harmonic>{{2, -60.0}} << 1000.0 << 5.0;
        QTest::newRow("prime length, near half the rate")
            << 65521 << 32000.4 << 2e6 << 77.0 << QList<Harmonic>{} << 10.0 << 32000.0;
    }
    void fitsASine() {
        QFETCH(int, length);
        QFETCH(double, cycles);
        QFETCH(double, amplitude);
        QFETCH(double, offset);
        QFETCH(QList<Harmonic>, harmonics);
        QFETCH(double, noiseRms);
        QFETCH(double, startBins);
        const KnownBlock block =
            knownTone(static_cast<std::size_t>(length), amplitude, cycles,
                      {harmonics.begin(), harmonics.end()}, noiseRms, 17, offset, kPhase);
        const auto fit = sineFit(block.codes, startBins / length);
        QVERIFY(fit);
        const double n = length;
        const double sigma = std::sqrt(block.residualPower);

        const double relative = sigma / (amplitude * std::sqrt(n));
        const double frequencyBound = 10.0 * std::sqrt(12.0) / (2.0 * std::numbers::pi) * relative;
        const double phaseBound = 10.0 * 2.0 * relative;
        QVERIFY2(std::abs(fit->frequency * n - cycles) < frequencyBound + 1e-7,
                 qPrintable(pair(fit->frequency * n, cycles)));
        QVERIFY2(std::abs(fit->amplitude - amplitude) < 10.0 * sigma * std::sqrt(2.0 / n) + 1e-3,
                 qPrintable(pair(fit->amplitude, amplitude)));
        QVERIFY2(std::abs(fit->offset - offset) < 10.0 * sigma / std::sqrt(n) + 1e-3,
                 qPrintable(pair(fit->offset, offset)));
        const double phase = kPhase - std::numbers::pi / 2.0;
        QVERIFY2(std::abs(std::remainder(fit->phase - phase, 2.0 * std::numbers::pi)) <
                     phaseBound + 1e-7,
                 qPrintable(pair(fit->phase, phase)));

        // The residual is the noise alone, the harmonics fitted out: its
        // power the block's noise, SINAD the sine's over noise and harmonics.
        const double sinad = decibels(block.signalPower / (block.noisePower + block.harmonicPower));
        QVERIFY2(std::abs(decibels(fit->residualPower / block.noisePower)) < 0.05,
                 qPrintable(pair(fit->residualPower, block.noisePower)));
        QVERIFY(fit->foldedOntoTone.empty());
        QVERIFY(fit->sinad && fit->enob);
        QVERIFY2(std::abs(*fit->sinad - sinad) < 0.05, qPrintable(pair(*fit->sinad, sinad)));
        QVERIFY(std::abs(*fit->enob - (*fit->sinad - 1.76) / 6.02) < 1e-9);
        for (const Harmonic& harmonic : harmonics) {
            const auto& found =
                fit->harmonicAmplitudes[static_cast<std::size_t>(harmonic.order - 2)];
            const double set = amplitude * std::pow(10.0, harmonic.dbc / 20.0);
            QVERIFY(found);
            QVERIFY2(std::abs(*found - set) < 10.0 * std::sqrt(2.0 * block.noisePower / n),
                     qPrintable(pair(*found, set)));
        }
    }

    // Harmonics folded by the sampling. One within a cycle over the block of
    // the tone cannot be told from it: named, and SINAD not given rather
    // than the tone's over noise alone (some 20 to 40 dB too good). One a
    // few cycles away, too close for the spectrum's lobes, is fitted: SINAD
    // the sine's over noise and harmonics as set. At a quarter of the rate
    // the 3rd and 5th fall on the tone, at a third the 2nd, 4th and 5th; at
    // a fifth the 4th and 6th, the 2nd and 3rd on one place (neither has an
    // amplitude of its own) and the 5th on DC.
    void fitsFoldedHarmonics_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("cycles");
        QTest::addColumn<QList<Harmonic>>("harmonics");
        QTest::addColumn<QList<int>>("onTone");
        // At N / 4 + d / 4 cycles the 3rd folds to N / 4 - 3 d / 4, d cycles
        // from the tone.
        QTest::newRow("3rd onto a quarter of the rate")
            << 4096 << 1024.0 << QList<Harmonic>{{3, -80.0}} << QList<int>{3, 5};
        QTest::newRow("3rd 0.05 cycle from the tone")
            << 4096 << 1024.0125 << QList<Harmonic>{{3, -60.0}} << QList<int>{3, 5};
        QTest::newRow("3rd 0.2 cycle from the tone")
            << 4096 << 1024.05 << QList<Harmonic>{{3, -60.0}} << QList<int>{3, 5};
        QTest::newRow("3rd 3 cycles from the tone")
            << 4096 << 1024.75 << QList<Harmonic>{{3, -60.0}} << QList<int>{};
        QTest::newRow("2nd 2 cycles from the tone, 3rd 2 cycles from DC")
            << 4095 << 1365.6667 << QList<Harmonic>{{2, -70.0}, {3, -75.0}} << QList<int>{};
        QTest::newRow("2nd onto a third of the rate")
            << 4095 << 1365.0 << QList<Harmonic>{{2, -70.0}} << QList<int>{2, 4, 5};
        QTest::newRow("a fifth of the rate")
            << 4095 << 819.0 << QList<Harmonic>{{2, -80.0}} << QList<int>{4, 6};
    }
    void fitsFoldedHarmonics() {
        QFETCH(int, length);
        QFETCH(double, cycles);
        QFETCH(QList<Harmonic>, harmonics);
        QFETCH(QList<int>, onTone);
        const KnownBlock block = knownTone(static_cast<std::size_t>(length), 4e6, cycles,
                                           {harmonics.begin(), harmonics.end()}, 30.0, 5);
        const auto fit = sineFit(block.codes, cycles / length);
        QVERIFY(fit);
        QVERIFY2(std::abs(fit->frequency * length - cycles) < 1e-3,
                 qPrintable(pair(fit->frequency * length, cycles)));
        const std::vector<std::size_t> folded(onTone.begin(), onTone.end());
        QCOMPARE(fit->foldedOntoTone, folded);
        if (!folded.empty()) {
            QVERIFY(!fit->sinad && !fit->enob);
        } else {
            const double sinad =
                decibels(block.signalPower / (block.noisePower + block.harmonicPower));
            QVERIFY(fit->sinad);
            QVERIFY2(std::abs(*fit->sinad - sinad) < 0.3, qPrintable(pair(*fit->sinad, sinad)));
        }
        if (cycles == 819.0) {
            for (const auto& amplitude : fit->harmonicAmplitudes) {
                QVERIFY(!amplitude);
            }
        }
    }

    // Too few results, a start outside (0, 1/2), or too few cycles (a tone
    // of a cycle or so cannot be told from a drift): no fit.
    void refusesWhatItCannotFit_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("cycles");
        QTest::addColumn<double>("start");  // cycles per result
        QTest::newRow("7 results") << 7 << 2.0 << 2.0 / 7;
        QTest::newRow("start at 0") << 4096 << 100.0 << 0.0;
        QTest::newRow("start below 0") << 4096 << 100.0 << -0.1;
        QTest::newRow("start at half the rate") << 4096 << 100.0 << 0.5;
        QTest::newRow("start past half the rate") << 4096 << 100.0 << 0.7;
        // 50 Hz at 30000 SPS in 720 results.
        QTest::newRow("1.2 cycles") << 720 << 1.2 << 1.2 / 720;
        QTest::newRow("1 cycle") << 4096 << 1.0 << 1.0 / 4096;
    }
    void refusesWhatItCannotFit() {
        QFETCH(int, length);
        QFETCH(double, cycles);
        QFETCH(double, start);
        const KnownBlock block =
            knownTone(static_cast<std::size_t>(length), 4e6, cycles, {}, 100.0);
        QVERIFY(!sineFit(block.codes, start));
    }

    // The block's figures carry the fit of the tone the spectrum found, from
    // 1.5 cycles up, and none without a tone (noise alone) or below.
    void fitsOnlyATone_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("cycles");  // 0: noise alone
        QTest::addColumn<bool>("fitted");
        QTest::newRow("noise alone, 3000") << 3000 << 0.0 << false;
        QTest::newRow("noise alone, 65535") << 65535 << 0.0 << false;
        QTest::newRow("1.2 cycles") << 720 << 1.2 << false;
        QTest::newRow("1.6 cycles") << 720 << 1.6 << true;
        QTest::newRow("5 cycles") << 3000 << 5.0 << true;
    }
    void fitsOnlyATone() {
        QFETCH(int, length);
        QFETCH(double, cycles);
        QFETCH(bool, fitted);
        const auto size = static_cast<std::size_t>(length);
        SpectrumAnalyser analyser;
        for (std::uint32_t seed = 1; seed <= 5; ++seed) {
            const auto codes = cycles == 0.0 ? gaussianBlock(size, -400.0, 1000.0, seed)
                                             : knownTone(size, 4e6, cycles, {}, 1000.0, seed).codes;
            const BlockFigures figures = analyseBlock(analyser, codes);
            QCOMPARE(figures.tone.has_value(), cycles != 0.0);
            QCOMPARE(figures.fit.has_value(), fitted);
            if (fitted) {
                QVERIFY2(std::abs(figures.fit->frequency * length - cycles) < 1e-4,
                         qPrintable(pair(figures.fit->frequency * length, cycles)));
                QVERIFY2(std::abs(figures.fit->amplitude / 4e6 - 1.0) < 1e-3,
                         qPrintable(pair(figures.fit->amplitude, 4e6)));
            }
        }
    }
};

}  // namespace

ORV_REGISTER_TEST(SineFitTest);
#include "test_sine_fit.moc"
