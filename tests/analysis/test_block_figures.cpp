// SPDX-License-Identifier: GPL-3.0-or-later
// A block's figures together: the fundamental's level, blocks over range,
// noise alone, and the warnings that say why a figure is missing.
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/figures.h"
#include "test_registry.h"
#include "test_signals.h"

using namespace orv::analysis;
using orv::test::gaussianBlock;
using orv::test::kFullScaleAmplitude;
using orv::test::kMaxCode;
using orv::test::kMinCode;
using orv::test::knownTone;

namespace {

// The first warning that holds `text`, or nothing.
std::optional<std::string> warningWith(const std::vector<std::string>& warnings,
                                       const std::string& text) {
    const auto found = std::find_if(warnings.begin(), warnings.end(), [&](const std::string& w) {
        return w.find(text) != std::string::npos;
    });
    return found == warnings.end() ? std::nullopt : std::optional<std::string>(*found);
}

QString joined(const std::vector<std::string>& warnings) {
    QStringList list;
    for (const std::string& warning : warnings) {
        list << QString::fromStdString(warning);
    }
    return list.join(" | ");
}

class BlockFiguresTest final : public QObject {
    Q_OBJECT
private slots:
    // The fundamental's level in dBFS, 20 log10(A / 2^23) for amplitude A,
    // whether the tone falls on a bin or between bins (no scalloping), from
    // the spectrum or, too close to DC for it, from the fit; under a ramp
    // many times the tone too, whose slope the fit gives (within 10 of its
    // standard deviations, sigma sqrt(12 / N^3) for noise sigma).
    void readsTheFundamentalsLevel_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("cycles");
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<double>("ramp");  // codes per result
        QTest::newRow("full scale between bins, 4096")
            << 4096 << 1000.37 << kFullScaleAmplitude << 0.0;
        QTest::newRow("full scale between bins, 65535")
            << 65535 << 1000.37 << kFullScaleAmplitude << 0.0;
        QTest::newRow("full scale half between bins")
            << 4096 << 1000.5 << kFullScaleAmplitude << 0.0;
        QTest::newRow("-20 dBFS between bins") << 4096 << 1000.37 << 838860.8 << 0.0;
        QTest::newRow("-8 dBFS at 50 Hz and 30000 SPS, 5 cycles")
            << 3000 << 5.0 << 8388608.0 * std::pow(10.0, -8.0 / 20.0) << 0.0;
        // 2939 Hz at 30000 SPS, -38 dBFS, under a ramp 20 times its amplitude.
        QTest::newRow("-38 dBFS under a ramp, 65535")
            << 65535 << 6420.3 << 105419.0 << 2.0 * 20.0 * 105419.0 / 65534.0;
        QTest::newRow("5 cycles under a ramp, 3000") << 3000 << 5.0 << 1e6 << 1000.0;
    }
    void readsTheFundamentalsLevel() {
        QFETCH(int, length);
        QFETCH(double, cycles);
        QFETCH(double, amplitude);
        QFETCH(double, ramp);
        auto codes = knownTone(static_cast<std::size_t>(length), amplitude, cycles, {}, 3.0).codes;
        for (std::size_t n = 0; n < codes.size(); ++n) {
            codes[n] += static_cast<std::int32_t>(
                std::lround(ramp * (static_cast<double>(n) - (length - 1) / 2.0)));
        }
        SpectrumAnalyser analyser;
        const BlockFigures figures = analyseBlock(analyser, codes);
        QVERIFY(figures.fundamental);
        const double dbfs = 20.0 * std::log10(amplitude / 8388608.0);
        QVERIFY2(
            std::abs(figures.fundamental->dbfs() - dbfs) < 0.05,
            qPrintable(QString("%1 dBFS, expected %2").arg(figures.fundamental->dbfs()).arg(dbfs)));
        QVERIFY(std::abs(figures.fundamental->frequency * length - cycles) < 1e-3);
        QVERIFY(figures.fit);
        const double slopeBound = 10.0 * 3.0 * std::sqrt(12.0 / std::pow(length, 3.0)) + 1e-9;
        QVERIFY2(std::abs(figures.fit->slope - ramp) < slopeBound,
                 qPrintable(QString("slope %1, set %2").arg(figures.fit->slope).arg(ramp)));
    }

    // Results at the extreme codes are over range, counted; any one of them
    // takes the resolutions away, and a warning names how many and the gain.
    // A sine just inside full scale has none.
    void countsWhatIsOverRange_data() {
        QTest::addColumn<QString>("block");
        QTest::addColumn<int>("gainCode");
        QTest::newRow("constant at the top, 65535") << "top" << 0;
        QTest::newRow("constant at the bottom, 4096") << "bottom" << 6;
        QTest::newRow("sine clipped at full scale") << "clipped" << 3;
        QTest::newRow("sine just inside full scale") << "inside" << 2;
    }
    void countsWhatIsOverRange() {
        QFETCH(QString, block);
        QFETCH(int, gainCode);
        std::vector<std::int32_t> codes;
        std::size_t overRange = 0;
        if (block == "top") {
            codes.assign(65535, kMaxCode);
            overRange = codes.size();
        } else if (block == "bottom") {
            codes.assign(4096, kMinCode);
            overRange = codes.size();
        } else {
            const auto tone =
                knownTone(4096, block == "clipped" ? 1.2 * 8388608.0 : kFullScaleAmplitude, 37.3,
                          {}, block == "clipped" ? 3.0 : 0.0);
            codes = tone.codes;
            overRange = tone.overRange;
        }
        SpectrumAnalyser analyser;
        const BlockFigures figures = analyseBlock(analyser, codes);
        QCOMPARE(figures.noise.overRangeCount, overRange);
        QCOMPARE(figures.noise.effectiveBits.has_value(), overRange == 0);
        QCOMPARE(figures.noise.noiseFreeBits.has_value(), overRange == 0);
        if (block == "clipped") {
            // A third of the sine's swing beyond each extreme: over 1000 results.
            QVERIFY(overRange > 1000);
        }
        if (block == "top" || block == "bottom") {
            QVERIFY(!figures.tone);  // nothing above DC
        }

        const Scale scale = scaleOf(static_cast<std::uint8_t>(gainCode), 0xF0);
        const auto warnings = figureWarnings(figures, scale);
        const auto warning = warningWith(warnings, std::to_string(overRange));
        if (overRange == 0) {
            QVERIFY2(!warningWith(warnings, "over range"), qPrintable(joined(warnings)));
            return;
        }
        QVERIFY2(warning, qPrintable(joined(warnings)));
        // The same block at another gain: the sentence names that gain.
        const auto atGain32 =
            warningWith(figureWarnings(figures, scaleOf(5, 0xF0)), std::to_string(overRange));
        QVERIFY(atGain32);
        QVERIFY2(atGain32->find("32") != std::string::npos, atGain32->c_str());
        QVERIFY2(*atGain32 != *warning, warning->c_str());
        QVERIFY2(warning->find(std::to_string(scale.gain)) != std::string::npos, warning->c_str());
    }

    // Noise alone (a shorted input) has no tone, no fit and no fundamental,
    // however its largest bin falls.
    void findsNoToneInNoise_data() {
        QTest::addColumn<int>("length");
        QTest::newRow("shortest for a tone") << 64;
        QTest::newRow("odd length") << 4999;
        QTest::newRow("longest block") << 65535;
    }
    void findsNoToneInNoise() {
        QFETCH(int, length);
        SpectrumAnalyser analyser;
        for (std::uint32_t seed = 1; seed <= 10; ++seed) {
            const BlockFigures figures = analyseBlock(
                analyser, gaussianBlock(static_cast<std::size_t>(length), -300.0, 100.0, seed));
            QVERIFY(!figures.tone);
            QVERIFY(!figures.fit);
            QVERIFY(!figures.fundamental);
            // Noise: its interval holds the RMS, the peak-to-peak expected.
            QVERIFY(figures.uncertainty.rmsCi95);
            QVERIFY(figures.uncertainty.rmsCi95->low < figures.noise.rms &&
                    figures.noise.rms < figures.uncertainty.rmsCi95->high);
            QVERIFY(figures.uncertainty.ppExpected);
        }
    }

    // A tone's block spreads by its tone: no noise interval, expected
    // peak-to-peak or normality for it, and the reason on their lines.
    void saysNothingOfNoiseUnderATone() {
        SpectrumAnalyser analyser;
        const BlockFigures figures =
            analyseBlock(analyser, knownTone(4096, 1e6, 37.3, {}, 3.0).codes);
        QVERIFY(figures.fundamental);
        QVERIFY(!figures.uncertainty.rmsCi95);
        QVERIFY(!figures.uncertainty.ppExpected);
        QVERIFY(!figures.uncertainty.normalityP);
        const FigureTexts texts = figureTexts(figures, Scale{});
        QVERIFY2(texts.rmsNoise.find("(") == std::string::npos, texts.rmsNoise.c_str());
        for (std::size_t i = 0; i < kFigureEntries.size(); ++i) {
            if (kFigureEntries[i].text == &FigureTexts::normality ||
                kFigureEntries[i].text == &FigureTexts::peakToPeakExpected) {
                QCOMPARE(texts.reasons[i],
                         "the block holds a tone: its spread is the tone's, not noise");
            }
        }
    }

    // Why a figure is missing, in a sentence: the results that would
    // separate the lobes, a tone of too few cycles, a tone with no harmonic
    // above the noise. A tone measured in full in range has nothing to say.
    void warnsWhyFiguresAreMissing_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("cycles");
        QTest::addColumn<double>("secondDbc");  // 0: no harmonic
        // A warning holds it; empty: no warning at all; "#": the results
        // that would separate the lobes, as a number.
        QTest::addColumn<QString>("text");
        QTest::newRow("measured in full") << 4096 << 302.1 << -80.0 << "";
        QTest::newRow("close to DC: 50 Hz at 30000 SPS") << 3000 << 5.0 << -80.0 << "#";
        QTest::newRow("2nd beside the fundamental") << 4096 << 1365.0 << -80.0 << "#";
        QTest::newRow("no harmonic above the noise")
            << 4096 << 302.1 << 0.0 << "no harmonic above the noise";
        QTest::newRow("harmonic on the fundamental") << 4096 << 1024.0 << -80.0 << "*";
        QTest::newRow("too few cycles") << 720 << 1.2 << -80.0 << "*";
    }
    void warnsWhyFiguresAreMissing() {
        QFETCH(int, length);
        QFETCH(double, cycles);
        QFETCH(double, secondDbc);
        QFETCH(QString, text);
        std::vector<orv::test::Harmonic> harmonics;
        if (secondDbc != 0.0) {
            harmonics.push_back({2, secondDbc});
        }
        SpectrumAnalyser analyser;
        const BlockFigures figures = analyseBlock(
            analyser,
            knownTone(static_cast<std::size_t>(length), 4e6, cycles, harmonics, 10.0).codes);
        QVERIFY(figures.tone);
        const auto warnings = figureWarnings(figures, Scale{});
        for (const std::string& warning : warnings) {
            QVERIFY(!warning.empty());
        }
        if (text.isEmpty()) {
            QVERIFY2(warnings.empty(), qPrintable(joined(warnings)));
        } else if (text == "*") {
            QVERIFY(!warnings.empty());
        } else if (text == "#") {
            QVERIFY(figures.tone->resultsToSeparate);
            const std::string results = std::to_string(*figures.tone->resultsToSeparate);
            QVERIFY2(warningWith(warnings, results),
                     qPrintable(QString::fromStdString(results) + ": " + joined(warnings)));
        } else {
            QVERIFY2(warningWith(warnings, text.toStdString()), qPrintable(joined(warnings)));
        }
    }
};

}  // namespace

ORV_REGISTER_TEST(BlockFiguresTest);
#include "test_block_figures.moc"
