// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/histogram.h"

#include <cmath>
#include <numbers>

namespace orv::analysis {

namespace {

// Code c stands for the interval [c - 1/2, c + 1/2): the first bin starts half
// a code below the smallest code, so that with one bin per code each bin's
// centre is its code.
constexpr double kHalfCode = 0.5;

}  // namespace

Histogram histogram(std::span<const std::int32_t> codes, const NoiseFigures& noise) {
    Histogram result;
    if (codes.empty()) {
        return result;
    }
    const std::int64_t minimum = noise.minimum;
    const std::int64_t span = static_cast<std::int64_t>(noise.maximum) - minimum + 1;
    // Codes per bin: 1 up to kMaxCodeBins codes of span, else the fewest
    // whole codes that need at most kMostSpanBins bins.
    const std::int64_t width =
        span <= kMaxCodeBins ? 1 : (span + kMostSpanBins - 1) / kMostSpanBins;
    const auto bins = static_cast<std::size_t>((span + width - 1) / width);

    result.firstCode = static_cast<double>(minimum) - kHalfCode;
    result.binWidth = static_cast<double>(width);
    result.counts.assign(bins, 0);
    for (const std::int32_t code : codes) {
        ++result.counts[static_cast<std::size_t>((code - minimum) / width)];
    }

    result.normal.assign(bins, 0.0);
    const double count = static_cast<double>(noise.count);
    if (noise.rms == 0.0) {
        // No spread: the normal distribution's limit, every code in the
        // mean's bin (the only bin).
        result.normal[0] = count;
        return result;
    }
    const double scale = count * result.binWidth / (noise.rms * std::sqrt(2.0 * std::numbers::pi));
    for (std::size_t i = 0; i < bins; ++i) {
        const double centre = result.firstCode + (static_cast<double>(i) + 0.5) * result.binWidth;
        const double z = (centre - noise.mean) / noise.rms;
        result.normal[i] = scale * std::exp(-0.5 * z * z);
    }
    return result;
}

}  // namespace orv::analysis
