// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orv::analysis {

// The noise spectral density of a block, averaged over segments (Welch):
// segments of `segment` results overlapping by half, each with its own
// straight line removed and under a window, their periodograms averaged.

enum class DensityWindow { Hann, BlackmanHarris, FlatTop };

// "hann", "blackman-harris" (4-term), "flat-top"; nothing for another word.
std::optional<DensityWindow> densityWindowNamed(std::string_view name);
const char* densityWindowName(DensityWindow window);

// The fewest results of a segment, and of a block, a density is made from.
inline constexpr std::size_t kLeastSegment = 16;
// The fewest results that make 8 half-overlapping segments of kLeastSegment.
inline constexpr std::size_t kLeastDensityCount = 9 * kLeastSegment / 2;

// The default segment: the largest power of two that gives at least 8
// segments at half overlap; 0 when the block is too short for 8 segments of
// kLeastSegment.
std::size_t defaultSegment(std::size_t count);

struct DensitySpectrum {
    std::vector<double> frequency;  // cycles per sample, bins 0 .. segment / 2
    // One-sided, codes^2 per (cycle per sample): times (volts per code)^2
    // and over the rate, V^2/Hz. White noise of variance s^2 reads 2 s^2.
    std::vector<double> density;
    std::size_t segment = 0;
    std::size_t segments = 0;
    double degreesOfFreedom = 0.0;  // of each bin's average, overlap counted
};

// Nothing for a segment under kLeastSegment or over the block's length.
std::optional<DensitySpectrum> welchDensity(std::span<const std::int32_t> codes,
                                            std::size_t segment, DensityWindow window);

// The block's noise density, codes per sqrt(cycle per sample): the median of
// the default segment's Hann density over the band without DC's lobe and,
// given a tone (cycles per sample), without its lobe and those of its
// harmonics 2 to 6 (folded), corrected from median to mean. Nothing when the
// block is too short for the default segment.
std::optional<double> noiseDensity(std::span<const std::int32_t> codes,
                                   std::optional<double> toneFrequency);

}  // namespace orv::analysis
