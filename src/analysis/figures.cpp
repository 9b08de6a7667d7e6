// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/figures.h"

#include <cmath>

#include "analysis/density.h"
#include "numbers/format.h"

namespace orv::analysis {

namespace {

using numbers::fixedText;
using numbers::shortestText;

constexpr double kMicro = 1e6;
constexpr const char* kNotAvailable = "n/a";
// A sine of amplitude 2^23 codes: A^2 / 2.
constexpr double kFullScalePower = kHalfScaleCodes * kHalfScaleCodes / 2.0;

std::string withUnit(double value, int decimals, const char* unit) {
    if (!std::isfinite(value)) {
        return kNotAvailable;
    }
    return fixedText(value, decimals) + " " + unit;
}

std::string withUnit(const std::optional<double>& value, int decimals, const char* unit) {
    return value ? withUnit(*value, decimals, unit) : kNotAvailable;
}

// A frequency in cycles per sample, in Hz when the rate is known.
std::string frequencyText(double frequency, const Scale& scale, int hzDecimals) {
    if (scale.rateHz) {
        return fixedText(frequency * *scale.rateHz, hzDecimals) + " Hz";
    }
    constexpr int kCycleDecimals = 7;
    return fixedText(frequency, kCycleDecimals) + " cycles/sample";
}

std::string rateText(const Scale& scale) {
    return scale.rateHz ? " at " + shortestText(*scale.rateHz) + " SPS" : "";
}

std::string ordinal(std::size_t order) {
    static constexpr std::array<const char*, 7> kOrdinals{"",    "",    "2nd", "3rd",
                                                          "4th", "5th", "6th"};
    return order < kOrdinals.size() ? kOrdinals[order] : std::to_string(order) + "th";
}

// Whose lobe the fundamental's overlaps.
std::string overlapText(const ToneFigures& tone) {
    switch (tone.overlap) {
        case ToneFigures::Overlap::Dc:
            return "DC's";
        case ToneFigures::Overlap::HalfRate:
            return "its mirror image's at half the rate";
        case ToneFigures::Overlap::Harmonic:
            return "its " + ordinal(tone.overlappingHarmonic) + " harmonic's";
        case ToneFigures::Overlap::None:
            break;
    }
    return "another lobe";
}

}  // namespace

double Fundamental::dbfs() const {
    return 10.0 * std::log10(power / kFullScalePower);
}

BlockFigures analyseBlock(SpectrumAnalyser& analyser, std::span<const std::int32_t> codes) {
    BlockFigures figures;
    figures.noise = noiseFigures(codes);
    figures.uncertainty = noiseUncertainty(codes, figures.noise);
    figures.drift = driftOf(codes);
    figures.histogram = histogram(codes, figures.noise);
    figures.spectrum = analyser.spectrum(codes);
    const std::optional<Tone> found = findTone(figures.spectrum);
    if (!found) {
        figures.noiseDensity = noiseDensity(codes, std::nullopt);
        return figures;
    }
    figures.fit = sineFit(codes, found->frequency);
    figures.tone = toneFigures(figures.spectrum, *found, figures.fit);
    const ToneFigures& tone = *figures.tone;
    if (tone.frequency && tone.power) {
        figures.fundamental = Fundamental{*tone.frequency, *tone.power};
    } else if (figures.fit) {
        figures.fundamental = Fundamental{figures.fit->frequency,
                                          figures.fit->amplitude * figures.fit->amplitude / 2.0};
    }
    figures.noiseDensity = noiseDensity(
        codes, figures.fundamental ? std::optional(figures.fundamental->frequency) : std::nullopt);
    return figures;
}

std::vector<std::string> figureWarnings(const BlockFigures& figures, const Scale& scale) {
    std::vector<std::string> warnings;
    const NoiseFigures& noise = figures.noise;
    if (noise.overRangeCount > 0) {
        warnings.push_back(std::to_string(noise.overRangeCount) + " of " +
                           std::to_string(noise.count) + " results at full scale at gain " +
                           std::to_string(scale.gain) +
                           ": the input is over range; effective and noise-free resolution "
                           "not given");
    }
    if (!figures.tone) {
        return warnings;
    }
    const ToneFigures& tone = *figures.tone;
    if (!figures.fundamental) {
        // Without a fit, near DC or half the rate, the spectrum's frequency
        // says too little to name the tone, or the results it needs.
        warnings.push_back(
            tone.overlap == ToneFigures::Overlap::HalfRate
                ? "a tone at half the data rate, where it cannot be told from its mirror image: "
                  "its frequency, level and figures not given"
                : "a tone of fewer than 1.5 cycles in " + std::to_string(noise.count) +
                      " results: its frequency, level and figures not given");
        return warnings;
    }
    const std::string theTone =
        "the " + frequencyText(figures.fundamental->frequency, scale, 3) + " tone";
    if (!tone.spectral) {
        std::string text = theTone + "'s lobe overlaps " + overlapText(tone) + " in " +
                           std::to_string(noise.count) +
                           " results: SNR, THD, SINAD, SFDR and ENOB not given; ";
        if (tone.resultsToSeparate) {
            text += "at least " + std::to_string(*tone.resultsToSeparate) + " results" +
                    rateText(scale) + " separate them";
        } else {
            text += "no number of results" + rateText(scale) + " separates them";
        }
        warnings.push_back(text);
    } else if (!tone.spectral->thd) {
        warnings.push_back("no harmonic above the noise: THD not given; SINAD equals SNR");
    }
    return warnings;
}

FigureTexts figureTexts(const BlockFigures& figures, const Scale& scale) {
    FigureTexts texts;
    const NoiseFigures& noise = figures.noise;
    if (noise.count == 0) {
        return texts;
    }
    const double volts = scale.voltsPerCode();
    constexpr int kVoltDecimals = 9;  // a nanovolt: one code at gain 64 is 9.3 nV
    texts.samples = std::to_string(noise.count);
    texts.mean = withUnit(noise.mean * volts, kVoltDecimals, "V");
    texts.meanCode = withUnit(noise.mean, 3, "codes");
    texts.rmsNoise = withUnit(noise.rms * volts * kMicro, 3, "µV");
    texts.peakToPeakNoise = withUnit(noise.peakToPeak * volts * kMicro, 3, "µV");
    texts.overRange = std::to_string(noise.overRangeCount);
    texts.effectiveResolution = withUnit(noise.effectiveBits, 2, "bits");
    texts.noiseFreeResolution = withUnit(noise.noiseFreeBits, 2, "bits");

    texts.fundamental = figures.fundamental
                            ? frequencyText(figures.fundamental->frequency, scale, 3) + ", " +
                                  withUnit(figures.fundamental->dbfs(), 2, "dBFS")
                            : kNotAvailable;
    const ToneFigures::Spectral* spectral =
        figures.tone && figures.tone->spectral ? &*figures.tone->spectral : nullptr;
    const auto spectralText = [&spectral](double ToneFigures::Spectral::*figure, const char* unit) {
        return spectral ? withUnit((*spectral).*figure, 2, unit) : kNotAvailable;
    };
    texts.snr = spectralText(&ToneFigures::Spectral::snr, "dB");
    texts.thd = spectral ? withUnit(spectral->thd, 2, "dBc") : kNotAvailable;
    texts.sinad = spectralText(&ToneFigures::Spectral::sinad, "dB");
    texts.sfdr = spectralText(&ToneFigures::Spectral::sfdr, "dBc");
    texts.enob = spectralText(&ToneFigures::Spectral::enob, "bits");

    const std::optional<SineFit>& fit = figures.fit;
    constexpr int kFitHzDecimals = 4;
    texts.fitFrequency = fit ? frequencyText(fit->frequency, scale, kFitHzDecimals) : kNotAvailable;
    texts.fitAmplitude = fit ? withUnit(fit->amplitude * volts, kVoltDecimals, "V") : kNotAvailable;
    texts.fitSinad = fit ? withUnit(fit->sinad, 2, "dB") : kNotAvailable;
    texts.fitEnob = fit ? withUnit(fit->enob, 2, "bits") : kNotAvailable;
    texts.warnings = figureWarnings(figures, scale);
    return texts;
}

std::string figuresTable(const FigureTexts& texts, const Scale& scale) {
    std::string table;
    const auto addLine = [&table](const char* name, const std::string& value) {
        table += name;
        table += value.empty() ? ":" : ": " + value;
        table += '\n';
    };
    for (const FigureEntry& figure : kFigureEntries) {
        addLine(figure.label, texts.*figure.text);
    }
    addLine("Gain", std::to_string(scale.gain));
    addLine("Data rate", scale.rateHz ? shortestText(*scale.rateHz) + " SPS" : "unknown");
    addLine("Vref", shortestText(scale.vref) + " V");
    return table;
}

std::string figuresReport(const FigureTexts& texts, const Scale& scale) {
    std::string report = figuresTable(texts, scale);
    for (const std::string& warning : texts.warnings) {
        report += "Warning: " + warning + "\n";
    }
    return report;
}

}  // namespace orv::analysis
