// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orv::analysis {

// The sine fit of IEEE 1241, with the block's harmonics and line: the model
//   y[n] = amplitude x cos(2 pi x frequency x n + phase) + offset + slope x n
//          + the sum over h = 2..6 of A_h cos(2 pi x h x frequency x n + phi_h)
// nearest the block in least squares, frequency included, found by
// Gauss-Newton steps from a starting frequency (the spectrum's). Each
// harmonic lies at exactly h times the fitted frequency, folded as it falls
// once sampled, so that a harmonic folded near the tone is counted as
// distortion rather than left in the residual or taken for the tone. It
// needs no window, so it measures a tone of a few cycles that the spectrum
// cannot separate from DC.
struct SineFit {
    double frequency = 0.0;  // cycles per sample (times the rate for Hz)
    double amplitude = 0.0;  // codes, peak
    double phase = 0.0;      // radians, at sample 0
    double offset = 0.0;     // codes
    double slope = 0.0;      // codes per sample: the line under the tone
    // Harmonics 2 to 6 (index 0 the 2nd): each one's amplitude, codes peak.
    // Nothing for one that cannot be told apart from the tone (see
    // foldedOntoTone), from DC or from its own mirror image at half the rate
    // (within one cycle over the block: no columns), nor for two that fold
    // within a cycle of each other (one pair of columns holds both, counted
    // in distortionPower), nor beyond the harmonics a short block affords
    // (the parameters at most half the results).
    std::array<std::optional<double>, 5> harmonicAmplitudes{};
    // The orders (2 to 6) of the harmonics that fold within the fit's
    // resolution (one cycle over the block) of the tone: their power cannot
    // be told from the tone's, so SINAD and ENOB are not given.
    std::vector<std::size_t> foldedOntoTone;
    // The residual (block less the whole model) as noise alone: its sum of
    // squares over N - p results (p parameters fitted), in codes^2.
    double residualPower = 0.0;
    // The fitted harmonics' power, the sum of A_h^2 / 2, codes^2.
    double distortionPower = 0.0;
    // dB, 10 log10((amplitude^2 / 2) / (residualPower + distortionPower)),
    // and bits, (sinad - 1.76) / 6.02: nothing when a harmonic folds onto
    // the tone. With no residual and no distortion (a sine exact to the bit)
    // the SINAD is infinite.
    std::optional<double> sinad;
    std::optional<double> enob;
};

// Frequency f (cycles per sample, any) as it appears once sampled: folded
// into 0..0.5.
double foldedFrequency(double frequency);

// Fewer cycles than this in the block, or fewer than this from half the
// rate, and the fit is not made: a tone of one cycle or less cannot be told
// from a drift, nor one at half the rate from its mirror image.
inline constexpr double kLeastFitCycles = 1.5;

// Nothing for fewer than 8 results, a start outside (0, 0.5), a fit that does
// not settle, or one within kLeastFitCycles cycles of DC or half the rate.
// With no residual at all (a sine exact to the bit) the SINAD is infinite.
std::optional<SineFit> sineFit(std::span<const std::int32_t> codes, double startFrequency);

}  // namespace orv::analysis
