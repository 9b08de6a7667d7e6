// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis_view/min_max_columns.h"

#include <algorithm>

namespace orv::analysis_view {

std::vector<TracePoint> minMaxColumns(std::span<const std::int32_t> codes, std::size_t columns) {
    const std::size_t count = codes.size();
    std::vector<TracePoint> points;
    if (columns == 0 || count <= 2 * columns) {
        points.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            points.push_back({double(i + 1), codes[i]});
        }
        return points;
    }
    points.reserve(2 * columns);
    std::size_t first = 0;
    for (std::size_t column = 0; column < columns; ++column) {
        // The first sample of the next column: (column + 1) * count / columns
        // rounded up, so that every sample falls in exactly one column.
        const std::size_t end = ((column + 1) * count + columns - 1) / columns;
        if (end <= first) {
            continue;
        }
        std::size_t low = first;
        std::size_t high = first;
        for (std::size_t i = first + 1; i < end; ++i) {
            if (codes[i] < codes[low]) {
                low = i;
            }
            if (codes[i] > codes[high]) {
                high = i;
            }
        }
        const std::size_t earlier = std::min(low, high);
        const std::size_t later = std::max(low, high);
        points.push_back({double(earlier + 1), codes[earlier]});
        if (later != earlier) {
            points.push_back({double(later + 1), codes[later]});
        }
        first = end;
    }
    return points;
}

}  // namespace orv::analysis_view
