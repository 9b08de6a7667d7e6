// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Blocks of codes whose figures are known in advance: Gaussian noise of a
// given RMS and sines with harmonics, quantised to 24 bits. The noise comes
// from std::mt19937's raw output through our own Box-Muller transform, so a
// seed gives the same block on every platform (the standard distributions
// may differ between libraries).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace orv::test {

inline constexpr double kFullScaleAmplitude = 8388600.0;  // just under 2^23: never clips
inline constexpr std::int32_t kMaxCode = 8388607;
inline constexpr std::int32_t kMinCode = -8388608;

inline std::int32_t quantise(double value) {
    return static_cast<std::int32_t>(std::clamp(std::round(value), static_cast<double>(kMinCode),
                                                static_cast<double>(kMaxCode)));
}

// Standard normal values from raw 32-bit draws: u in (0, 1), never 0.
class Gaussian {
public:
    explicit Gaussian(std::uint32_t seed) : engine_(seed) {}

    double next() {
        if (spare_) {
            spare_ = false;
            return second_;
        }
        const double radius = std::sqrt(-2.0 * std::log(uniform()));
        const double angle = 2.0 * std::numbers::pi * uniform();
        second_ = radius * std::sin(angle);
        spare_ = true;
        return radius * std::cos(angle);
    }

private:
    double uniform() { return (static_cast<double>(engine_()) + 0.5) / 4294967296.0; }

    std::mt19937 engine_;
    double second_ = 0.0;
    bool spare_ = false;
};

inline std::vector<std::int32_t> gaussianBlock(std::size_t length, double mean, double rms,
                                               std::uint32_t seed) {
    Gaussian gaussian(seed);
    std::vector<std::int32_t> codes(length);
    for (auto& code : codes) {
        code = quantise(mean + rms * gaussian.next());
    }
    return codes;
}

struct Harmonic {
    int order;
    double dbc;  // amplitude relative to the fundamental's
};

// A block and what is in it, known by construction: the sine's and the
// harmonics' powers (A^2 / 2 each, before rounding) and the noise actually
// added, rounding included: the mean square, about its mean, of the codes
// less the sine, its harmonics and the offset. That is the noise this very
// block holds, not the noise the generator was asked for, so a figure
// measured from the block can be held to it closely.
struct KnownBlock {
    std::vector<std::int32_t> codes;
    double signalPower = 0.0;
    double harmonicPower = 0.0;
    double noisePower = 0.0;
    // The same for the codes less the sine and the offset alone: the noise
    // and the harmonics together, what a sine fit leaves.
    double residualPower = 0.0;
    std::size_t overRange = 0;  // values that rounded to an extreme code or past it
};

// A sine of `cycles` periods over the block, amplitude `amplitude` codes,
// sin(2 pi cycles n / N + phase): in the cosine form of a sine fit its phase
// is phase - pi / 2. Harmonics at `order` x cycles (folded by the sampling
// itself), Gaussian noise of `noiseRms` codes, an offset, then rounding to
// codes, clipped at the two extreme codes.
inline KnownBlock knownTone(std::size_t length, double amplitude, double cycles,
                            const std::vector<Harmonic>& harmonics = {}, double noiseRms = 0.0,
                            std::uint32_t seed = 1, double offset = 0.0, double phase = 0.3) {
    Gaussian gaussian(seed);
    KnownBlock block;
    block.codes.resize(length);
    block.signalPower = amplitude * amplitude / 2.0;
    std::vector<double> noise(length);
    std::vector<double> residual(length);
    const double n = static_cast<double>(length);
    for (const Harmonic& harmonic : harmonics) {
        const double level = amplitude * std::pow(10.0, harmonic.dbc / 20.0);
        block.harmonicPower += level * level / 2.0;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / n;
        const double sine = amplitude * std::sin(2.0 * std::numbers::pi * cycles * t + phase);
        double distortion = 0.0;
        for (const Harmonic& harmonic : harmonics) {
            distortion += amplitude * std::pow(10.0, harmonic.dbc / 20.0) *
                          std::sin(2.0 * std::numbers::pi * harmonic.order * cycles * t + 1.1);
        }
        const double value =
            offset + sine + distortion + (noiseRms > 0.0 ? noiseRms * gaussian.next() : 0.0);
        const double rounded = std::round(value);
        if (rounded >= kMaxCode || rounded <= kMinCode) {
            ++block.overRange;
        }
        block.codes[i] = quantise(value);
        noise[i] = block.codes[i] - (offset + sine + distortion);
        residual[i] = block.codes[i] - (offset + sine);
    }
    const auto meanSquare = [n](const std::vector<double>& values) {
        double mean = 0.0;
        for (const double value : values) {
            mean += value;
        }
        mean /= n;
        double sum = 0.0;
        for (const double value : values) {
            sum += (value - mean) * (value - mean);
        }
        return sum / n;
    };
    block.noisePower = meanSquare(noise);
    block.residualPower = meanSquare(residual);
    return block;
}

// The codes alone of knownTone (noise from the same seed, phase 0.3).
inline std::vector<std::int32_t> toneBlock(std::size_t length, double amplitude, double cycles,
                                           std::vector<Harmonic> harmonics = {},
                                           double noiseRms = 0.0, std::uint32_t seed = 1) {
    return knownTone(length, amplitude, cycles, harmonics, noiseRms, seed).codes;
}

// Drifts with no tone in them: a random walk of Gaussian steps of `step`
// codes, whose spectrum falls as 1 / f^2, or flicker noise of about `step`
// codes RMS per octave, falling as 1 / f: sixteen first-order lowpassed
// Gaussian noises of unit variance whose corners lie an octave apart.
enum class Drift { RandomWalk, Flicker };

inline std::vector<double> driftOf(std::size_t length, Drift drift, double step,
                                   std::uint32_t seed) {
    Gaussian gaussian(seed);
    std::vector<double> values(length);
    if (drift == Drift::RandomWalk) {
        double walk = 0.0;
        for (double& value : values) {
            walk += step * gaussian.next();
            value = walk;
        }
        return values;
    }
    constexpr int kOctaves = 16;
    std::vector<double> state(kOctaves, 0.0);
    for (double& value : values) {
        value = 0.0;
        for (int k = 0; k < kOctaves; ++k) {
            const double pole = 1.0 - std::ldexp(1.0, -(k + 1));
            state[static_cast<std::size_t>(k)] = pole * state[static_cast<std::size_t>(k)] +
                                                 std::sqrt(1.0 - pole * pole) * gaussian.next();
            value += step * state[static_cast<std::size_t>(k)];
        }
    }
    return values;
}

// In dB, 10 log10 of a power ratio.
inline double decibels(double ratio) {
    return 10.0 * std::log10(ratio);
}

// White noise's bins under the 7-term Blackman-Harris window are not
// independent: the squared correlations of one bin with all the others add
// up to N sum(w^4) / sum(w^2)^2 = 3.67 (1 without a window). A mean over M
// noise bins then varies as if it had M / 3.67 independent ones, and the
// noise's cross term with a tone of power P in its lobe has a variance of
// 2 x 3.67 x D x P, D the noise per bin.
inline constexpr double kCorrelatedBins = 3.67;

// How far an SNR read from the spectrum may fall from the true one by
// chance alone. The noise density is the mean of the bins in no lobe, at
// least N/2 - 98 of them (DC's 8 bins and six lobes of 15), each an
// exponential variable: its relative standard deviation is
// sqrt(3.67 / (N/2 - 98)), 4.34 dB per unit. 4.5 standard deviations: a
// block falls outside once in some 150000.
inline double chanceSnrError(std::size_t length) {
    const double noiseBins = static_cast<double>(length) / 2.0 - 98.0;
    return 4.5 * 4.34 * std::sqrt(kCorrelatedBins / noiseBins);
}

}  // namespace orv::test
