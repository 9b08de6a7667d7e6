// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orv::analysis_view {

// One point of a thinned trace: a sample's number (1 to N) and its code.
struct TracePoint {
    double number = 0.0;
    std::int32_t code = 0;

    friend bool operator==(const TracePoint&, const TracePoint&) = default;
};

// `codes` thinned for a plot `columns` pixels wide: sample i (from 0) falls
// in column i * columns / N, and each column keeps its smallest and its
// largest code, in the order they came (one point when they are the same
// sample), so that a line through the points covers every column's whole
// extent and a spike one sample wide still shows. With no more than two
// samples a column (or `columns` 0), every sample is kept.
std::vector<TracePoint> minMaxColumns(std::span<const std::int32_t> codes, std::size_t columns);

}  // namespace orv::analysis_view
