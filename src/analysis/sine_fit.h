// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace orv::analysis {

// The four-parameter sine fit of IEEE 1241: the sine
//   y[n] = amplitude x cos(2 pi x frequency x n + phase) + offset
// nearest the block in least squares, frequency included, found by
// Gauss-Newton steps from a starting frequency (the spectrum's). It needs
// no window, so it measures a tone of a few cycles that the spectrum
// cannot separate from DC.
struct SineFit {
    double frequency = 0.0;  // cycles per sample (times the rate for Hz)
    double amplitude = 0.0;  // codes, peak
    double phase = 0.0;      // radians, at sample 0
    double offset = 0.0;     // codes
    // The residual (block less the sine) as noise and distortion together:
    // its mean square over N - 4 results (four parameters fitted), in codes^2.
    double residualPower = 0.0;
    double sinad = 0.0;  // dB, 10 log10((amplitude^2 / 2) / residualPower)
    double enob = 0.0;   // bits, (sinad - 1.76) / 6.02, as from the spectrum
};

// Fewer cycles than this in the block, or fewer than this from half the
// rate, and the fit is not made: a tone of one cycle or less cannot be told
// from a drift, nor one at half the rate from its mirror image.
inline constexpr double kLeastFitCycles = 1.5;

// Nothing for fewer than 8 results, a start outside (0, 0.5), a fit that does
// not settle, or one within kLeastFitCycles cycles of DC or half the rate. With no residual
// at all (a sine exact to the bit) the SINAD is infinite.
std::optional<SineFit> sineFit(std::span<const std::int32_t> codes, double startFrequency);

}  // namespace orv::analysis
