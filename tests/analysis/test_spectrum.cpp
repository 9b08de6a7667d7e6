// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "analysis/spectrum.h"
#include "analysis/tone.h"
#include "test_registry.h"
#include "test_signals.h"

using namespace orv::analysis;
using orv::test::decibels;
using orv::test::gaussianBlock;
using orv::test::kFullScaleAmplitude;
using orv::test::KnownBlock;
using orv::test::knownTone;
using orv::test::toneBlock;

namespace {

// An ideal 24-bit converter's SNR for a full-scale sine: 6.02 x 24 + 1.76 dB.
constexpr double kIdealSnr = 146.24;

double decibelsOf(double amplitude) {
    return 20.0 * std::log10(amplitude / 8388608.0);
}

class SpectrumTest final : public QObject {
    Q_OBJECT
private slots:
    // Any length, primes included; a coherent sine stands on its own bin at
    // its own level, and its lobe holds its power A^2 / 2.
    void findsATone_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("cycles");
        QTest::addColumn<double>("amplitude");
        QTest::newRow("power of two") << 4096 << 101 << kFullScaleAmplitude;
        QTest::newRow("odd length") << 4999 << 1009 << kFullScaleAmplitude;
        QTest::newRow("largest prime") << 65521 << 7919 << 1000.0;
        QTest::newRow("longest block") << 65535 << 32749 << 1.0e6;
        QTest::newRow("shortest for a tone") << 64 << 17 << 1.0e6;
    }
    void findsATone() {
        QFETCH(int, length);
        QFETCH(int, cycles);
        QFETCH(double, amplitude);
        SpectrumAnalyser analyser;
        const Spectrum spectrum = analyser.spectrum(toneBlock(length, amplitude, cycles));
        QCOMPARE(spectrum.length, static_cast<std::size_t>(length));
        QCOMPARE(spectrum.power.size(), static_cast<std::size_t>(length / 2 + 1));
        QCOMPARE(spectrum.dbfs.size(), spectrum.power.size());
        QVERIFY(std::abs(spectrum.dbfs[cycles] - decibelsOf(amplitude)) < 0.001);
        QCOMPARE(spectrum.binFrequency(cycles), static_cast<double>(cycles) / length);

        const auto tone = toneFigures(spectrum);
        QVERIFY(tone);
        QCOMPARE(tone->fundamentalBin, static_cast<std::size_t>(cycles));
        // Rounding to codes changes a small sine's amplitude a little (some
        // millionths at 1000 codes).
        QVERIFY(tone->power);
        QVERIFY2(std::abs(*tone->power / (amplitude * amplitude / 2) - 1.0) < 1e-4,
                 qPrintable(QString::number(*tone->power)));
        QVERIFY(tone->frequency);
        QVERIFY(std::abs(*tone->frequency * length - cycles) < 1e-3);
    }

    // Noise alone has no tone, however its largest bin happens to fall; a
    // tone of a quarter of the noise's power still stands out by the
    // transform's gain and is measured at its true SNR of about -6 dB (that
    // of the noise the block really holds; the density is a mean of over
    // 2000 bins, so within 0.2 dB at one standard deviation).
    void findsOnlyATone_data() {
        QTest::addColumn<int>("length");
        QTest::newRow("shortest for a tone") << 64;
        QTest::newRow("odd length") << 4999;
        QTest::newRow("longest block") << 65535;
    }
    void findsOnlyATone() {
        QFETCH(int, length);
        const auto size = static_cast<std::size_t>(length);
        SpectrumAnalyser analyser;
        for (std::uint32_t seed = 1; seed <= 20; ++seed) {
            QVERIFY(!toneFigures(analyser.spectrum(gaussianBlock(size, 300.0, 100.0, seed))));
        }
        if (length >= 4096) {
            // Power A^2 / 2 = 2500 against the noise's 100^2.
            const double amplitude = std::sqrt(2.0 * 2500.0);
            const KnownBlock block = knownTone(size, amplitude, 1234.3, {}, 100.0);
            const auto tone = toneFigures(analyser.spectrum(block.codes));
            QVERIFY(tone);
            QCOMPARE(tone->fundamentalBin, std::size_t{1234});
            QVERIFY(tone->spectral);
            const double snr = decibels(block.signalPower / block.noisePower);
            QVERIFY2(std::abs(tone->spectral->snr - snr) < 0.5,
                     qPrintable(QString("%1, true %2").arg(tone->spectral->snr).arg(snr)));
        }
    }

    // A tone is a line: it stands out of its own neighbourhood, not only
    // of the median bin. A drift with no tone in it (a random walk, flicker
    // noise) has none, however far its lowest bins stand over the median.
    // The block's line is taken out before the window, so a tone under a
    // ramp twenty times its amplitude (2939 Hz at -38 dBFS, 30000 SPS) is
    // found at its own frequency and level, as under a random walk whose
    // lowest bins stand over it; a tone of 1.6 cycles in white noise is
    // still found.
    void tellsALineFromADrift_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("drift");  // "walk", "flicker", "ramp" or "none"
        QTest::addColumn<double>("step");    // codes: the walk's step, flicker's RMS per octave
        QTest::addColumn<double>("cycles");  // the tone's; 0 for none
        QTest::addColumn<double>("dbfs");
        const double cycles = 2939.0 / 30000.0 * 65535.0;
        QTest::newRow("random walk, 65535") << 65535 << "walk" << 100.0 << 0.0 << 0.0;
        QTest::newRow("random walk, 4096") << 4096 << "walk" << 100.0 << 0.0 << 0.0;
        QTest::newRow("flicker, 65535") << 65535 << "flicker" << 1000.0 << 0.0 << 0.0;
        QTest::newRow("flicker, 4096") << 4096 << "flicker" << 1000.0 << 0.0 << 0.0;
        QTest::newRow("under a ramp") << 65535 << "ramp" << 0.0 << cycles << -38.0;
        QTest::newRow("under a random walk") << 65535 << "walk" << 8000.0 << cycles << -38.0;
        QTest::newRow("1.6 cycles in white noise") << 65535 << "none" << 0.0 << 1.6 << -20.0;
    }
    void tellsALineFromADrift() {
        QFETCH(int, length);
        QFETCH(QString, drift);
        QFETCH(double, step);
        QFETCH(double, cycles);
        QFETCH(double, dbfs);
        const auto size = static_cast<std::size_t>(length);
        const double amplitude = 8388608.0 * std::pow(10.0, dbfs / 20.0);
        SpectrumAnalyser analyser;
        for (std::uint32_t seed = 1; seed <= 5; ++seed) {
            const KnownBlock block = knownTone(size, cycles > 0.0 ? amplitude : 0.0,
                                               std::max(cycles, 1.0), {}, 3.0, seed);
            std::vector<double> under(size, 0.0);
            if (drift == "walk" || drift == "flicker") {
                under = orv::test::driftOf(
                    size,
                    drift == "walk" ? orv::test::Drift::RandomWalk : orv::test::Drift::Flicker,
                    step, seed + 100);
            } else if (drift == "ramp") {
                for (std::size_t n = 0; n < size; ++n) {
                    under[n] =
                        20.0 * amplitude * (2.0 * static_cast<double>(n) / (length - 1) - 1.0);
                }
            }
            std::vector<std::int32_t> codes(size);
            for (std::size_t n = 0; n < size; ++n) {
                codes[n] = orv::test::quantise(block.codes[n] + under[n]);
            }
            const Spectrum spectrum = analyser.spectrum(codes);
            const auto tone = findTone(spectrum);
            QVERIFY2(tone.has_value() == (cycles > 0.0),
                     qPrintable(QString("seed %1: bin %2").arg(seed).arg(tone ? tone->bin : 0)));
            if (!tone) {
                continue;
            }
            QVERIFY2(std::abs(static_cast<double>(tone->bin) - cycles) <= 1.0,
                     qPrintable(QString("bin %1, tone at %2").arg(tone->bin).arg(cycles)));
            if (cycles < 15.0) {
                continue;  // in DC's lobe: the fit measures it
            }
            const ToneFigures figures = toneFigures(spectrum, *tone);
            QVERIFY(figures.frequency && figures.power);
            // Within a hundredth of a bin: the walk's continuum under the
            // lobe moves its centre by a few thousandths.
            QVERIFY2(std::abs(*figures.frequency * length - cycles) < 0.01,
                     qPrintable(QString::number(*figures.frequency * length)));
            const double level = decibels(*figures.power / (8388608.0 * 8388608.0 / 2.0));
            QVERIFY2(std::abs(level - dbfs) < 0.05, qPrintable(QString::number(level)));
        }
    }

    // Alternating codes are a cosine at half the rate: its lobe lies below
    // the Nyquist bin only, which has no image and must not be doubled. The
    // lobe then holds the block's whole mean square, A^2.
    void keepsTheNyquistBinSingle() {
        std::vector<std::int32_t> codes(4096);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            codes[i] = i % 2 ? -1000 : 1000;
        }
        SpectrumAnalyser analyser;
        const Spectrum spectrum = analyser.spectrum(codes);
        const double lobe = std::accumulate(spectrum.power.end() - 8, spectrum.power.end(), 0.0);
        QVERIFY(std::abs(lobe / 1e6 - 1.0) < 1e-9);
        QVERIFY(std::abs(spectrum.dbfs.back() - decibelsOf(1000.0)) < 1e-6);
    }

    void removesTheMean() {
        SpectrumAnalyser analyser;
        const Spectrum spectrum = analyser.spectrum(std::vector<std::int32_t>(1000, -8388608));
        for (const double level : spectrum.dbfs) {
            QCOMPARE(level, kFloorDbfs);
        }
        QVERIFY(!toneFigures(spectrum));

        // A tone of a fractional number of cycles has a plain mean off zero
        // (here about -51 dBFS at DC); the mean under the window leaves the lowest
        // bins at the quantisation floor, without the window's shape at DC.
        const Spectrum tone = analyser.spectrum(toneBlock(4096, kFullScaleAmplitude, 100.37));
        for (std::size_t bin = 0; bin <= 4; ++bin) {
            QVERIFY2(tone.dbfs[bin] < -150.0, qPrintable(QString::number(tone.dbfs[bin])));
        }
    }

    void needsEnoughPoints() {
        SpectrumAnalyser analyser;
        QCOMPARE(analyser.spectrum(std::vector<std::int32_t>{5}).length, std::size_t{0});
        QCOMPARE(analyser.spectrum(std::vector<std::int32_t>{5, 7}).power.size(), std::size_t{2});
        QVERIFY(!toneFigures(analyser.spectrum(toneBlock(63, 1e6, 11))));
        QVERIFY(toneFigures(analyser.spectrum(toneBlock(64, 1e6, 11))));
    }

    // Quantisation alone leaves an ideal converter's SNR, whether the tone
    // falls on a bin or between bins: within 1 dB of the ideal, and within
    // the density's statistical spread of the rounding error the block
    // really holds. No harmonic stands above that noise.
    void measuresAQuantisedFullScaleSine_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("cycles");
        QTest::newRow("coherent, 65534") << 65534 << 1021.0;
        QTest::newRow("coherent, 65535") << 65535 << 2039.0;
        QTest::newRow("non-coherent, 65535") << 65535 << 1234.567;
        QTest::newRow("non-coherent, 4999") << 4999 << 345.678;
    }
    void measuresAQuantisedFullScaleSine() {
        QFETCH(int, length);
        QFETCH(double, cycles);
        SpectrumAnalyser analyser;
        const KnownBlock block = knownTone(length, kFullScaleAmplitude, cycles);
        const auto tone = toneFigures(analyser.spectrum(block.codes));
        QVERIFY(tone);
        QCOMPARE(tone->fundamentalBin, static_cast<std::size_t>(std::lround(cycles)));
        QVERIFY(tone->spectral);
        const auto& spectral = *tone->spectral;
        const double snr = decibels(block.signalPower / block.noisePower);
        QVERIFY2(std::abs(spectral.snr - snr) <
                     orv::test::chanceSnrError(static_cast<std::size_t>(length)),
                 qPrintable(QString("%1, true %2").arg(spectral.snr).arg(snr)));
        QVERIFY2(std::abs(spectral.snr - kIdealSnr) < 1.0,
                 qPrintable(QString::number(spectral.snr)));
        QVERIFY(!spectral.thd || *spectral.thd < -140.0);
        QVERIFY2(std::abs(spectral.sinad - kIdealSnr) < 1.0,
                 qPrintable(QString::number(spectral.sinad)));
        QVERIFY(std::abs(spectral.enob - 24.0) < 1.0 / 6.02);
    }

    // The window: periodic, so symmetric about N/2 and 1 there for even N;
    // its first point is the coefficients' alternating sum.
    void windowsWithBlackmanHarris() {
        const std::vector<double> window = blackmanHarris7(1000);
        QVERIFY(std::abs(window[500] - 1.0) < 1e-12);
        QVERIFY(std::abs(window[0] - 5.910452e-8) < 1e-13);
        for (std::size_t n = 1; n < 500; ++n) {
            QVERIFY(std::abs(window[n] - window[1000 - n]) < 1e-15);
        }
    }

    // The plan file: made (folder and all) once a plan adds to it, a file
    // that is no plan file ignored and replaced, a place that cannot take
    // one harmless and left with nothing beside it; the spectrum the same
    // in every case. Each row plans a length of its own, so that the
    // planner learns something.
    void keepsPlansInAFile_data() {
        QTest::addColumn<QString>("place");      // under the row's folder
        QTest::addColumn<QByteArray>("before");  // "folder": a folder is made there
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("length");
        QTest::newRow("no file yet") << "cache/orvellin/plans" << QByteArray() << true << 5003;
        QTest::newRow("not a plan file")
            << "plans" << QByteArray("(fftw-3.3 garbage\n\xff\x00") << true << 5009;
        QTest::newRow("under a file") << "blocker/plans" << QByteArray() << false << 5011;
        QTest::newRow("a folder in its place") << "plans" << QByteArray("folder") << false << 5021;
    }
    void keepsPlansInAFile() {
        QFETCH(QString, place);
        QFETCH(QByteArray, before);
        QFETCH(bool, written);
        QFETCH(int, length);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(place);
        if (before == "folder") {
            QVERIFY(QDir(folder.path()).mkdir(place));
        } else if (!before.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before);
        }
        QFile blocker(folder.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        const auto codes = orv::test::toneBlock(static_cast<std::size_t>(length), 4e6, 101.3);
        SpectrumAnalyser plain;
        const Spectrum expected = plain.spectrum(codes);
        keepPlansIn(path.toStdString());
        SpectrumAnalyser kept;
        const Spectrum spectrum = kept.spectrum(codes);
        keepPlansIn({});
        // Another plan may round differently, no more.
        QCOMPARE(spectrum.power.size(), expected.power.size());
        const double peak = *std::max_element(expected.power.begin(), expected.power.end());
        for (std::size_t k = 0; k < expected.power.size(); ++k) {
            QVERIFY(std::abs(spectrum.power[k] - expected.power[k]) <= 1e-12 * peak);
        }

        QFile file(path);
        QCOMPARE(QFileInfo(path).isFile(), written);
        if (written) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll().startsWith("(fftw-3"));
        }
        // Nothing left beside it.
        const QString name = QFileInfo(path).fileName();
        QCOMPARE(QFileInfo(path).dir().entryList({"*" + name + "*"}, QDir::Files | QDir::Hidden),
                 written ? QStringList{name} : QStringList{});
    }
};

}  // namespace

ORV_REGISTER_TEST(SpectrumTest);
#include "test_spectrum.moc"
