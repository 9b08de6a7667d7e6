// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace orv::analysis_view {

// The figures of the results between the Block view's two markers, both
// included, in codes.
struct MarkerFigures {
    std::size_t first = 1;  // sample numbers, 1 to N, first <= last
    std::size_t last = 1;
    double mean = 0.0;
    // The RMS of the deviations from the mean (the population standard
    // deviation, over n), as the window's RMS noise is.
    double rms = 0.0;
    std::int32_t peakToPeak = 0;
    // Seconds from the first marker's result to the last's: (last - first)
    // results at the data rate; none at an unknown rate.
    std::optional<double> seconds;
};

// The figures of samples `a` to `b` (numbers 1 to N, in either order,
// clamped to the block) of `codes`; nothing for an empty block. The mean
// and the deviations are summed in two passes, so that a large offset
// costs no precision.
std::optional<MarkerFigures> markerFigures(std::span<const std::int32_t> codes, std::size_t a,
                                           std::size_t b, std::optional<double> rateHz);

// "Samples 10 to 20 (11 results): mean 1.234567 mV, RMS (std) 0.596 µV,
// peak-to-peak 2.384 µV, 0.010000 s apart" (seconds to the microsecond): in volts when
// `voltsPerCode` is given, else in codes.
std::string markerText(const MarkerFigures& figures, std::optional<double> voltsPerCode);

}  // namespace orv::analysis_view
