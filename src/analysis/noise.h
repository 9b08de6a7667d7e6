// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace orv::analysis {

// The converter's two extreme codes: a result there is over range (the
// input at or past full scale), and its true value is unknown.
inline constexpr std::int32_t kLowestCode = -8388608;  // -2^23
inline constexpr std::int32_t kHighestCode = 8388607;  // 2^23 - 1

// The noise figures of a block, in codes. Input-referred volts are these
// times Scale::voltsPerCode(); the resolutions need no scale, since the
// full-scale range and the noise scale alike.
struct NoiseFigures {
    std::size_t count = 0;
    double mean = 0.0;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    double rms = 0.0;         // population standard deviation, mean removed
    double peakToPeak = 0.0;  // maximum - minimum
    // Results at kLowestCode or kHighestCode.
    std::size_t overRangeCount = 0;
    // log2(FSR / RMS) = 24 - log2(RMS), capped at 24 bits (also for no
    // noise). Nothing when any result is over range: a clipped block's
    // spread is not the converter's noise.
    std::optional<double> effectiveBits;
    // log2(FSR / p-p) = 24 - log2(p-p), capped at 24 bits; nothing when any
    // result is over range.
    std::optional<double> noiseFreeBits;
};

// All zero (and no resolutions) for an empty block. Exact for any block of
// up to 65535 codes of any value: the sums do not lose digits.
NoiseFigures noiseFigures(std::span<const std::int32_t> codes);

// The slope of the least-squares straight line through the block, codes per
// result: its drift. Nothing under 2 results. Exact sums, so a block of one
// code has a slope of exactly 0.
std::optional<double> driftOf(std::span<const std::int32_t> codes);

}  // namespace orv::analysis
