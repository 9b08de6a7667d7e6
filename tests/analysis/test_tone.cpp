// SPDX-License-Identifier: GPL-3.0-or-later
// The single-tone figures against blocks whose content is known: the
// tone's amplitude, the harmonics' levels as set, and the noise the block
// really holds (see KnownBlock).
#include <QList>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/figures.h"
#include "analysis/spectrum.h"
#include "analysis/tone.h"
#include "test_registry.h"
#include "test_signals.h"

using namespace orv::analysis;
using orv::test::chanceSnrError;
using orv::test::decibels;
using orv::test::Harmonic;
using orv::test::kCorrelatedBins;
using orv::test::kFullScaleAmplitude;
using orv::test::KnownBlock;
using orv::test::knownTone;
using Overlap = ToneFigures::Overlap;

Q_DECLARE_METATYPE(Harmonic)
Q_DECLARE_METATYPE(Overlap)

namespace {

// A tone with headroom for harmonics and noise: 1 % under full scale, so
// that nothing clips (0.1 % would not do for a -60 dBc harmonic).
constexpr double kToneAmplitude = 0.99 * 8388608.0;

// A tone off every bin whose harmonics 2 to 6 (0.147, 0.221, 0.295, 0.369
// and 0.442 cycles per sample) fall well apart from it and from each other
// at any length from 257 results up, some 19 bins at 257.
constexpr double kClearFrequency = 0.0737;

// Where a tone of `frequency` cycles per sample shows in 0 to 1/2, folded
// by the sampling.
double folded(double frequency) {
    const double f = frequency - std::floor(frequency);
    return f > 0.5 ? 1.0 - f : f;
}

double levelDbfs(double amplitude) {
    return 20.0 * std::log10(amplitude / 8388608.0);
}

double harmonicPower(double amplitude, const Harmonic& harmonic) {
    const double level = amplitude * std::pow(10.0, harmonic.dbc / 20.0);
    return level * level / 2.0;
}

// How far, in dB, a sum of harmonics read from the spectrum may fall from
// the sum set, by chance: in a lobe the noise adds to each harmonic of power
// P a cross term of variance 2 x 3.67 x D x P and its own power's spread,
// sqrt(15 x 3.67) D, for D = 2 sigma^2 / N the noise per bin (see
// kCorrelatedBins); 4.5 standard deviations of the sum, and 0.05 dB for the
// rest (leakage past the lobe, the noise subtracted).
double chanceHarmonicError(const std::vector<double>& powers, double noisePower,
                           std::size_t length) {
    const double perBin = 2.0 * noisePower / static_cast<double>(length);
    double variance = 0.0;
    double total = 0.0;
    for (const double power : powers) {
        variance +=
            2.0 * kCorrelatedBins * perBin * power + 15.0 * kCorrelatedBins * perBin * perBin;
        total += power;
    }
    return 0.05 + 4.5 * 4.34 * std::sqrt(variance) / total;
}

QString pair(double got, double expected) {
    return QString("got %1, expected %2").arg(got, 0, 'g', 10).arg(expected, 0, 'g', 10);
}

// Checks the spectral figures of `block`, a tone of `cycles` over its
// length with `harmonics`, against what was put in it. With `strays`, a
// block that counts a harmonic not put in adds one there instead of
// failing (and its THD and SINAD go unchecked).
void expectTrueFigures(const KnownBlock& block, const ToneFigures& tone, double cycles,
                       const QList<Harmonic>& harmonics, int* strays = nullptr) {
    const std::size_t length = block.codes.size();
    const double n = static_cast<double>(length);
    const double amplitude = std::sqrt(2.0 * block.signalPower);
    QVERIFY(tone.spectral);
    const ToneFigures::Spectral& spectral = *tone.spectral;
    QCOMPARE(block.overRange, std::size_t{0});  // the block itself is as set

    // The noise's cross term in the fundamental's lobe moves S by
    // sqrt(2 x 3.67 x D / S) relatively at one standard deviation (D the
    // noise per bin), some 1e-5 at most here.
    const double perBin = 2.0 * block.noisePower / n;
    const double signalError =
        1e-6 + 4.5 * std::sqrt(2.0 * kCorrelatedBins * perBin / block.signalPower);
    QVERIFY2(std::abs(spectral.signalPower / block.signalPower - 1.0) < signalError,
             qPrintable(pair(spectral.signalPower, block.signalPower)));

    const double snr = decibels(block.signalPower / block.noisePower);
    QVERIFY2(std::abs(spectral.snr - snr) < chanceSnrError(length),
             qPrintable("SNR " + pair(spectral.snr, snr)));

    std::vector<double> powers;
    double largest = 0.0;
    for (const Harmonic& harmonic : harmonics) {
        powers.push_back(harmonicPower(amplitude, harmonic));
        largest = std::max(largest, powers.back());
    }
    bool stray = false;
    for (int order = 2; order <= 6; ++order) {
        const auto& bin = spectral.harmonicBins[static_cast<std::size_t>(order - 2)];
        const bool set = std::any_of(harmonics.begin(), harmonics.end(),
                                     [order](const Harmonic& h) { return h.order == order; });
        if (strays && bin && !set) {
            stray = true;
            continue;
        }
        QVERIFY2(bin.has_value() == set, qPrintable(QString("harmonic %1").arg(order)));
        if (bin) {
            const double place = folded(order * cycles / n) * n;
            QVERIFY2(
                std::abs(static_cast<double>(*bin) - place) <= 1.0,
                qPrintable(
                    QString("harmonic %1 at bin %2, falls at %3").arg(order).arg(*bin).arg(place)));
        }
    }

    if (stray) {
        ++*strays;
        return;
    }
    const double noiseShare = block.noisePower / (block.noisePower + block.harmonicPower);
    const double sinad = decibels(block.signalPower / (block.noisePower + block.harmonicPower));
    if (harmonics.isEmpty()) {
        QVERIFY(!spectral.thd);
        QCOMPARE(spectral.harmonicPower, 0.0);
        QVERIFY2(std::abs(spectral.sinad - spectral.snr) < 1e-9,
                 qPrintable(pair(spectral.sinad, spectral.snr)));
        // The largest spur is then a noise bin (times the window's noise
        // bandwidth, 2.63 bins): at least the mean bin, and over ln(N/2) + 10
        // times it once in 20000 blocks; the density read within its spread.
        const double bins = n / 2.0;
        const double highest = spectral.snr + decibels(bins / 2.63) + chanceSnrError(length);
        const double lowest = spectral.snr + decibels(bins / (2.63 * (std::log(bins) + 10.0))) -
                              chanceSnrError(length);
        QVERIFY2(spectral.sfdr < highest && spectral.sfdr > lowest,
                 qPrintable(QString("SFDR %1 dBc outside %2 to %3, SNR %4")
                                .arg(spectral.sfdr)
                                .arg(lowest)
                                .arg(highest)
                                .arg(spectral.snr)));
    } else {
        const double thdError = chanceHarmonicError(powers, block.noisePower, length);
        const double thd = decibels(block.harmonicPower / block.signalPower);
        QVERIFY(spectral.thd);
        QVERIFY2(std::abs(*spectral.thd - thd) < thdError,
                 qPrintable("THD " + pair(*spectral.thd, thd)));
        QVERIFY2(std::abs(decibels(spectral.harmonicPower / block.harmonicPower)) < thdError,
                 qPrintable(pair(spectral.harmonicPower, block.harmonicPower)));
        // The largest spur is the largest harmonic, far above any noise bin.
        const double sfdr = decibels(block.signalPower / largest);
        QVERIFY2(std::abs(spectral.sfdr - sfdr) <
                     chanceHarmonicError({largest}, block.noisePower, length),
                 qPrintable("SFDR " + pair(spectral.sfdr, sfdr)));
        QVERIFY2(std::abs(spectral.sinad - sinad) < thdError + noiseShare * chanceSnrError(length),
                 qPrintable("SINAD " + pair(spectral.sinad, sinad)));
    }
    QVERIFY(std::abs(spectral.enob - (spectral.sinad - 1.76) / 6.02) < 1e-9);
}

class ToneTest final : public QObject {
    Q_OBJECT
private slots:
    // A near full-scale tone in white Gaussian noise (75 dB below it), no
    // harmonics: SNR and SINAD are those of the noise the block holds, and
    // equal; no THD. From the spectrum alone short blocks leave the density
    // few bins (31 of 129 at 256, some 1.3 dB of spread per block); the
    // fit's residual may do better. Either way, over many blocks the RMS
    // error stays within `rms` and the noise read has no bias (its mean
    // ratio to the true noise within three standard deviations of that
    // mean, 0.1 at 256); every block within 4.5 standard deviations. And
    // not one of the 204 blocks counts a harmonic that is not there.
    void measuresToneInNoise_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<double>("rms");  // dB
        QTest::newRow("256 results") << 256 << 100 << 1.5;
        QTest::newRow("1024 results") << 1024 << 100 << 0.5;
        QTest::newRow("65535 results") << 65535 << 4 << 0.2;
    }
    void measuresToneInNoise() {
        QFETCH(int, length);
        QFETCH(int, blocks);
        QFETCH(double, rms);
        const auto size = static_cast<std::size_t>(length);
        const double cycles = kClearFrequency * length;
        SpectrumAnalyser analyser;
        double squares = 0.0;  // with the fit, as analyseBlock gives them
        double ratios = 0.0;
        double squaresAlone = 0.0;  // from the spectrum alone
        double ratiosAlone = 0.0;
        int strays = 0;
        for (int seed = 1; seed <= blocks; ++seed) {
            const KnownBlock block = knownTone(size, kToneAmplitude, cycles, {}, 1000.0,
                                               static_cast<std::uint32_t>(seed));
            const BlockFigures figures = analyseBlock(analyser, block.codes);
            const auto fromSpectrum = toneFigures(figures.spectrum);
            for (const auto* tone : {&figures.tone, &fromSpectrum}) {
                QVERIFY(*tone);
                expectTrueFigures(block, **tone, cycles, {}, &strays);
                if (QTest::currentTestFailed()) {
                    qWarning("seed %d, %s", seed,
                             tone == &fromSpectrum ? "the spectrum alone" : "with the fit");
                    return;
                }
            }
            const double error =
                figures.tone->spectral->snr - decibels(block.signalPower / block.noisePower);
            squares += error * error;
            ratios += figures.tone->spectral->noisePower / block.noisePower;
            const double alone =
                fromSpectrum->spectral->snr - decibels(block.signalPower / block.noisePower);
            squaresAlone += alone * alone;
            ratiosAlone += fromSpectrum->spectral->noisePower / block.noisePower;
        }
        const double spread = std::sqrt(kCorrelatedBins / (length / 2.0 - 98.0) / blocks);
        for (const auto& [sum, ratio] : std::array<std::pair<double, double>, 2>{
                 {{squares, ratios}, {squaresAlone, ratiosAlone}}}) {
            const double rmsError = std::sqrt(sum / blocks);
            QVERIFY2(rmsError < rms, qPrintable(QString("RMS error %1 dB").arg(rmsError)));
            QVERIFY2(std::abs(ratio / blocks - 1.0) < 3.0 * spread,
                     qPrintable(QString("noise read %1 times the true").arg(ratio / blocks)));
        }
        QVERIFY2(
            strays == 0,
            qPrintable(
                QString("%1 of %2 readings (with the fit and without) count a harmonic not there")
                    .arg(strays)
                    .arg(2 * blocks)));
    }

    // Harmonics at set levels, on bins and between them, folded back from
    // beyond half the rate, with the noise well below them: THD, the
    // harmonics' power, SFDR (the largest harmonic) and SINAD as set, each
    // harmonic counted at its own (folded) bin and no other.
    void measuresHarmonicDistortion_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("cycles");
        QTest::addColumn<QList<Harmonic>>("harmonics");
        QTest::addColumn<double>("noiseRms");
        const QList<Harmonic> secondAndThird{{2, -80.0}, {3, -90.0}};
        const QList<Harmonic> every{{2, -80.0}, {3, -85.0}, {4, -90.0}, {5, -95.0}, {6, -100.0}};
        QTest::newRow("2nd and 3rd, coherent") << 65535 << 2039.0 << secondAndThird << 10.0;
        QTest::newRow("2nd and 3rd, between bins") << 4099 << 302.1 << secondAndThird << 10.0;
        // 0.37 cycles per sample: the 2nd at 0.26, the 3rd at 0.11, the 5th at 0.15.
        QTest::newRow("3rd and 5th folded")
            << 4096 << 1515.37 << QList<Harmonic>{{2, -80.0}, {3, -90.0}, {5, -85.0}} << 10.0;
        // 0.45: the 2nd at 0.1, the 4th at 0.2, the 6th at 0.3.
        QTest::newRow("high in the band")
            << 65535 << 29491.12 << QList<Harmonic>{{2, -100.0}, {4, -95.0}, {6, -90.0}} << 3.0;
        QTest::newRow("every harmonic, plain") << 4096 << 101.0 << every << 3.0;
        // 3000, 4500, 6000, 7500, 9000 folded into 1096, 404, 1904, 692, 808.
        QTest::newRow("every harmonic, folded") << 4096 << 1500.0 << every << 3.0;
        // Some 30 dB over the noise in its lobe: counted, to within its noise.
        QTest::newRow("2nd near the noise")
            << 65535 << 2039.0 << QList<Harmonic>{{2, -100.0}} << 300.0;
    }
    void measuresHarmonicDistortion() {
        QFETCH(int, length);
        QFETCH(double, cycles);
        QFETCH(QList<Harmonic>, harmonics);
        QFETCH(double, noiseRms);
        SpectrumAnalyser analyser;
        const KnownBlock block = knownTone(static_cast<std::size_t>(length), kToneAmplitude, cycles,
                                           {harmonics.begin(), harmonics.end()}, noiseRms);
        const BlockFigures figures = analyseBlock(analyser, block.codes);
        QVERIFY(figures.tone);
        QCOMPARE(figures.tone->fundamentalBin, static_cast<std::size_t>(std::lround(cycles)));
        expectTrueFigures(block, *figures.tone, cycles, harmonics);
        const auto fromSpectrum = toneFigures(figures.spectrum);
        QVERIFY(fromSpectrum);
        expectTrueFigures(block, *fromSpectrum, cycles, harmonics);
    }

    // Short blocks, where a harmonic stands near the noise, over many blocks
    // against the truth as set. SFDR: the largest spur is a 2nd harmonic a
    // few dB over the largest noise bin, under the counting threshold at
    // those lengths, and it still counts as the spur (its median SFDR the
    // harmonic's dBc, not the noise's some 5 dB better). SNR beside a counted
    // 3rd: the time-domain residual with the harmonics fitted out, not a
    // few noise bins between the lobes (RMS error over blocks well under
    // 0.5 dB, against the noise each block holds).
    void holdsShortBlocksToTheTruth_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<Harmonic>("harmonic");
        QTest::addColumn<double>("snr");  // dB, as set
        QTest::addColumn<bool>("sfdr");   // the SFDR's median error, else the SNR's RMS error
        QTest::addColumn<double>("bound");
        QTest::newRow("SFDR, 2nd at -85 dBc, 256 results")
            << 256 << Harmonic{2, -85.0} << 80.0 << true << 1.5;
        QTest::newRow("SFDR, 2nd at -90 dBc, 1024 results")
            << 1024 << Harmonic{2, -90.0} << 80.0 << true << 1.5;
        QTest::newRow("SNR, 3rd at -70 dBc, 256 results")
            << 256 << Harmonic{3, -70.0} << 90.0 << false << 0.3;
    }
    void holdsShortBlocksToTheTruth() {
        QFETCH(int, length);
        QFETCH(Harmonic, harmonic);
        QFETCH(double, snr);
        QFETCH(bool, sfdr);
        QFETCH(double, bound);
        const double noiseRms = kToneAmplitude / std::sqrt(2.0) * std::pow(10.0, -snr / 20.0);
        SpectrumAnalyser analyser;
        std::vector<double> errors;
        constexpr int kBlocks = 200;
        for (int seed = 1; seed <= kBlocks; ++seed) {
            const KnownBlock block = knownTone(static_cast<std::size_t>(length), kToneAmplitude,
                                               kClearFrequency * length, {harmonic}, noiseRms,
                                               static_cast<std::uint32_t>(seed));
            const BlockFigures figures = analyseBlock(analyser, block.codes);
            QVERIFY(figures.tone && figures.tone->spectral);
            const ToneFigures::Spectral& spectral = *figures.tone->spectral;
            errors.push_back(sfdr ? spectral.sfdr + harmonic.dbc
                                  : spectral.snr - decibels(block.signalPower / block.noisePower));
        }
        double error = 0.0;
        if (sfdr) {
            std::nth_element(errors.begin(), errors.begin() + kBlocks / 2, errors.end());
            error = std::abs(errors[kBlocks / 2]);
        } else {
            for (const double e : errors) {
                error += e * e / kBlocks;
            }
            error = std::sqrt(error);
        }
        QVERIFY2(error < bound, qPrintable(QString("%1 dB").arg(error)));
    }

    // Harmonics set far under the noise in their lobes are not counted: no
    // THD, SINAD equal to SNR, the harmonics' power 0.
    void leavesHarmonicsUnderTheNoiseOut_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<Harmonic>>("harmonics");
        QTest::addColumn<double>("noiseRms");
        QTest::newRow("2nd at -150 dBc") << 4096 << QList<Harmonic>{{2, -150.0}} << 1000.0;
        // Each a tenth of the noise per bin.
        QTest::newRow("every harmonic at -130 dBc")
            << 65535
            << QList<Harmonic>{{2, -130.0}, {3, -130.0}, {4, -130.0}, {5, -130.0}, {6, -130.0}}
            << 1000.0;
    }
    void leavesHarmonicsUnderTheNoiseOut() {
        QFETCH(int, length);
        QFETCH(QList<Harmonic>, harmonics);
        QFETCH(double, noiseRms);
        SpectrumAnalyser analyser;
        const double cycles = kClearFrequency * length;
        const KnownBlock block = knownTone(static_cast<std::size_t>(length), kToneAmplitude, cycles,
                                           {harmonics.begin(), harmonics.end()}, noiseRms);
        const BlockFigures figures = analyseBlock(analyser, block.codes);
        QVERIFY(figures.tone);
        expectTrueFigures(block, *figures.tone, cycles, {});
    }

    // Any length, primes included, from the shortest that has a tone to the
    // longest block: the fundamental's bin, frequency and level, and (where
    // the lobes can be told apart, from 257 results) every figure as set.
    // At 64 results no tone's harmonics keep 15 bins from it: the fit gives
    // the fundamental, and 204 results (15 / 0.0737) would separate them.
    void measuresEveryLength_data() {
        QTest::addColumn<int>("length");
        for (const int length : {64, 257, 1021, 4099, 65521, 65535}) {
            QTest::addRow("%d results", length) << length;
        }
    }
    void measuresEveryLength() {
        QFETCH(int, length);
        const double cycles = kClearFrequency * length;
        const QList<Harmonic> harmonics{{2, -60.0}};
        const KnownBlock block = knownTone(static_cast<std::size_t>(length), kToneAmplitude, cycles,
                                           {harmonics.begin(), harmonics.end()}, 100.0);
        SpectrumAnalyser analyser;
        const BlockFigures figures = analyseBlock(analyser, block.codes);
        QVERIFY(figures.tone);
        QCOMPARE(figures.tone->fundamentalBin, static_cast<std::size_t>(std::lround(cycles)));
        QVERIFY(figures.fundamental);
        QVERIFY2(std::abs(figures.fundamental->frequency * length - cycles) < 1e-3,
                 qPrintable(pair(figures.fundamental->frequency * length, cycles)));
        QVERIFY2(std::abs(figures.fundamental->dbfs() - levelDbfs(kToneAmplitude)) < 0.05,
                 qPrintable(QString::number(figures.fundamental->dbfs())));
        if (length < 257) {
            QVERIFY(!figures.tone->spectral);
            QVERIFY(figures.tone->resultsToSeparate);
            QVERIFY2(std::abs(static_cast<double>(*figures.tone->resultsToSeparate) -
                              std::ceil(15.0 / kClearFrequency)) <= 1.0,
                     qPrintable(QString::number(*figures.tone->resultsToSeparate)));
            return;
        }
        expectTrueFigures(block, *figures.tone, cycles, harmonics);
    }

    // A full-scale tone at 1 to 20 cycles of 4096 results, on a bin and
    // between bins. Below bin 15 its lobe shares bins with DC's: no spectral
    // figures, and 15 / f results would separate them (f in cycles per
    // result); the fit still gives its frequency and level from 1.5 cycles
    // on. From bin 15 on the spectrum gives everything. Then the lobes that
    // meet elsewhere: a tone beside its mirror image at half the rate, a 2nd
    // harmonic that folds to beside the fundamental (1 - 2f = f + 1/4096:
    // 61440 results make that 15 bins), and harmonics that fold exactly onto
    // the fundamental, which no length separates.
    void separatesTheLobes_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("cycles");
        QTest::addColumn<QList<Harmonic>>("harmonics");
        QTest::addColumn<Overlap>("overlap");  // Overlap::None: spectral figures given
        QTest::addColumn<int>("order");        // the harmonic overlapping
        QTest::addColumn<double>("separate");  // results that separate; 0: none does
        for (int bin = 1; bin <= 20; ++bin) {
            for (const double offBin : {0.0, 0.37}) {
                const double cycles = bin + offBin;
                QTest::addRow("%.2f cycles", cycles) << 4096 << cycles << QList<Harmonic>{}
                                                     << (bin >= 15 ? Overlap::None : Overlap::Dc)
                                                     << 0 << std::ceil(15.0 * 4096 / cycles);
            }
        }
        QTest::newRow("50 Hz at 30000 SPS, 5 cycles")
            << 3000 << 5.0 << QList<Harmonic>{} << Overlap::Dc << 0 << 9000.0;
        QTest::newRow("2nd harmonic, bin 12")
            << 4096 << 12.0 << QList<Harmonic>{{2, -80.0}} << Overlap::Dc << 0 << 5120.0;
        QTest::newRow("beside its mirror image")
            << 4096 << 2045.0 << QList<Harmonic>{} << Overlap::HalfRate << 0 << 10240.0;
        QTest::newRow("2nd folded beside the fundamental")
            << 4096 << 1365.0 << QList<Harmonic>{{2, -80.0}} << Overlap::Harmonic << 2 << 61440.0;
        QTest::newRow("3rd folds onto a quarter of the rate")
            << 4096 << 1024.0 << QList<Harmonic>{} << Overlap::Harmonic << 3 << 0.0;
        QTest::newRow("2nd folds onto a third of the rate")
            << 4095 << 1365.0 << QList<Harmonic>{} << Overlap::Harmonic << 2 << 0.0;
    }
    void separatesTheLobes() {
        QFETCH(int, length);
        QFETCH(double, cycles);
        QFETCH(QList<Harmonic>, harmonics);
        QFETCH(Overlap, overlap);
        QFETCH(int, order);
        QFETCH(double, separate);
        const KnownBlock block = knownTone(static_cast<std::size_t>(length), kToneAmplitude, cycles,
                                           {harmonics.begin(), harmonics.end()});
        SpectrumAnalyser analyser;
        const BlockFigures figures = analyseBlock(analyser, block.codes);
        QVERIFY(figures.tone);
        const ToneFigures& tone = *figures.tone;
        const bool clearOfDc = overlap != Overlap::Dc && overlap != Overlap::HalfRate;
        QCOMPARE(tone.spectral.has_value(), overlap == Overlap::None);
        QCOMPARE(tone.overlap, overlap);
        if (overlap == Overlap::Harmonic) {
            QCOMPARE(tone.overlappingHarmonic, static_cast<std::size_t>(order));
        }
        QCOMPARE(tone.frequency.has_value(), clearOfDc);
        QCOMPARE(tone.power.has_value(), clearOfDc);
        if (!tone.spectral) {
            if (separate == 0.0) {
                QVERIFY(!tone.resultsToSeparate);
            } else if (cycles >= kLeastFitCycles) {
                QVERIFY(tone.resultsToSeparate);
                QVERIFY2(std::abs(static_cast<double>(*tone.resultsToSeparate) - separate) <= 1.0,
                         qPrintable(pair(static_cast<double>(*tone.resultsToSeparate), separate)));
            } else {
                // No fit below 1.5 cycles: the lobe's centre, blurred with
                // DC's, is no frequency to count results by.
                QVERIFY(!tone.resultsToSeparate);
            }
        }

        // The fundamental: from the spectrum where its lobe is clear of DC's,
        // else from the fit, which needs 1.5 cycles.
        QCOMPARE(figures.fit.has_value(), cycles >= kLeastFitCycles);
        QCOMPARE(figures.fundamental.has_value(), clearOfDc || cycles >= kLeastFitCycles);
        if (!figures.fundamental) {
            return;
        }
        if (clearOfDc) {
            QCOMPARE(figures.fundamental->frequency, *tone.frequency);
            QCOMPARE(figures.fundamental->power, *tone.power);
        } else {
            QCOMPARE(figures.fundamental->frequency, figures.fit->frequency);
            QCOMPARE(figures.fundamental->power,
                     figures.fit->amplitude * figures.fit->amplitude / 2.0);
        }
        QVERIFY2(std::abs(figures.fundamental->frequency * length - cycles) < 1e-3,
                 qPrintable(pair(figures.fundamental->frequency * length, cycles)));
        QVERIFY2(std::abs(figures.fundamental->dbfs() - levelDbfs(kToneAmplitude)) < 0.05,
                 qPrintable(QString::number(figures.fundamental->dbfs())));
    }

    // A tone at exactly half the rate (alternating codes) is its own
    // mirror image: no length separates the two, and its lobe holds no
    // power of its own. If the fit finds it, it finds it at half the rate.
    void findsNoLengthAtHalfTheRate_data() {
        QTest::addColumn<int>("length");
        QTest::newRow("64 results") << 64;
        QTest::newRow("4096 results") << 4096;
    }
    void findsNoLengthAtHalfTheRate() {
        QFETCH(int, length);
        auto codes = orv::test::gaussianBlock(static_cast<std::size_t>(length), 7.0, 10.0, 3);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            codes[i] += i % 2 ? -100000 : 100000;
        }
        SpectrumAnalyser analyser;
        const BlockFigures figures = analyseBlock(analyser, codes);
        QVERIFY(figures.tone);
        QVERIFY(!figures.tone->spectral);
        QVERIFY(!figures.tone->power);
        QCOMPARE(figures.tone->overlap, Overlap::HalfRate);
        QVERIFY2(!figures.tone->resultsToSeparate,
                 qPrintable(QString::number(figures.tone->resultsToSeparate.value_or(0))));
        if (figures.fundamental) {
            QVERIFY2(std::abs(figures.fundamental->frequency - 0.5) * length < 1e-3,
                     qPrintable(QString::number(figures.fundamental->frequency * length)));
            QVERIFY(std::abs(figures.fundamental->dbfs() - levelDbfs(1e5)) < 0.05);
        }
    }

    // The results that would separate the lobes of a tone of frequency f
    // (cycles per result): 15 / f near DC, 15 / (1 - 2f) near half the
    // rate, and where a harmonic h folds back beside it, 15 over their
    // distance |h f - m - f| or |m - h f - f|; the largest of these, each
    // rounded up. None at all where a harmonic folds exactly onto f (1/4,
    // 1/3, 1/5 ...), or at 0 and 1/2.
    void findsTheResultsThatSeparate_data() {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("results");  // 0: none
        QTest::newRow("50 Hz at 30000 SPS") << 1.0 / 600.0 << 9000.0;
        QTest::newRow("0.001") << 0.001 << 15000.0;
        QTest::newRow("1.37 cycles in 4096") << 1.37 / 4096 << std::ceil(15.0 * 4096 / 1.37);
        QTest::newRow("near half the rate") << 0.4995 << 15000.0;
        // 2f folds to 1 - 2f, 0.0003 from f: 50000 results.
        QTest::newRow("2nd beside the fundamental") << (1.0 - 0.0003) / 3.0 << 50000.0;
        // 3f folds to 3f - 1 from f + 0.0002 = 1/2: f = 0.2501 would put the
        // 3rd at 0.2497, 0.0004 away (the 4th and 5th lie further).
        QTest::newRow("3rd beside the fundamental") << 0.2501 << 37500.0;
        QTest::newRow("clear at 30 results") << 0.0737 << 204.0;
        QTest::newRow("a quarter") << 0.25 << 0.0;
        QTest::newRow("a third") << 1.0 / 3.0 << 0.0;
        QTest::newRow("a fifth") << 0.2 << 0.0;
        QTest::newRow("DC") << 0.0 << 0.0;
        QTest::newRow("half the rate") << 0.5 << 0.0;
    }
    void findsTheResultsThatSeparate() {
        QFETCH(double, frequency);
        QFETCH(double, results);
        const auto found = resultsToSeparate(frequency);
        QCOMPARE(found.has_value(), results != 0.0);
        if (found) {
            QVERIFY2(std::abs(static_cast<double>(*found) - results) <= 1.0,
                     qPrintable(pair(static_cast<double>(*found), results)));
        }
    }

    // The noise read from the bins left over stands for the whole band:
    // with short blocks the lobes take many bins (DC's, the tone's and five
    // harmonics': 98 of 257 here), and a noise not scaled up for them would
    // read 2 dB low. Averaged over blocks to see it (one block's noise reads
    // within some 15 %, the mean of 1000 within 0.5 %).
    void scalesTheNoiseToTheWholeBand() {
        SpectrumAnalyser analyser;
        double total = 0.0;
        constexpr int kBlocks = 1000;
        for (int seed = 0; seed < kBlocks; ++seed) {
            const KnownBlock block =
                knownTone(512, 1e6, 37.3, {}, 50.0, static_cast<std::uint32_t>(seed));
            const auto tone = toneFigures(analyser.spectrum(block.codes));
            QVERIFY(tone && tone->spectral);
            total += tone->spectral->noisePower / block.noisePower;
        }
        QVERIFY2(std::abs(total / kBlocks - 1.0) < 0.015,
                 qPrintable(QString::number(total / kBlocks)));
    }
};

}  // namespace

ORV_REGISTER_TEST(ToneTest);
#include "test_tone.moc"
