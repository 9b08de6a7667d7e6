// SPDX-License-Identifier: GPL-3.0-or-later
#include "characterise_view/cell_shade.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace orv::characterise_view {

namespace {

using characterise::TableFigure;

// Where each cell stands on the figure's scale, larger for worse; nothing
// for a cell over range, which stands off the scale.
std::optional<double> scalePosition(const characterise::NoiseCell& cell, TableFigure figure) {
    const std::optional<double> value = characterise::figureValue(cell, figure);
    if (!value) {
        return std::nullopt;
    }
    if (figure == TableFigure::RmsNoiseUv) {
        // A noiseless cell (every result alike) is as good as it gets.
        return std::log10(std::max(*value, std::numeric_limits<double>::min()));
    }
    return -*value;
}

struct Stop {
    double at;
    int red, green, blue;
};
constexpr std::array<Stop, 3> kStops{{
    {0.0, 0xFF, 0xFF, 0xFF},  // white
    {0.5, 0xFF, 0xF1, 0xB8},  // pale yellow
    {1.0, 0xF6, 0xB9, 0xA0},  // light salmon
}};

int blend(int from, int to, double t) {
    return int(std::lround(from + (to - from) * t));
}

}  // namespace

std::vector<double> badnessOf(std::span<const characterise::NoiseCell> cells, TableFigure figure) {
    std::vector<std::optional<double>> positions;
    positions.reserve(cells.size());
    std::optional<double> best;
    std::optional<double> worst;
    for (const characterise::NoiseCell& cell : cells) {
        const std::optional<double> position = scalePosition(cell, figure);
        positions.push_back(position);
        if (position) {
            best = std::min(best.value_or(*position), *position);
            worst = std::max(worst.value_or(*position), *position);
        }
    }
    std::vector<double> badness;
    badness.reserve(cells.size());
    for (const std::optional<double>& position : positions) {
        if (!position) {
            badness.push_back(1.0);
        } else {
            const double span = *worst - *best;
            badness.push_back(span > 0.0 ? (*position - *best) / span : 0.0);
        }
    }
    return badness;
}

QColor shadeOf(double badness) {
    const double b = std::clamp(std::isfinite(badness) ? badness : 0.0, 0.0, 1.0);
    std::size_t upper = 1;
    while (upper + 1 < kStops.size() && b > kStops[upper].at) {
        ++upper;
    }
    const Stop& from = kStops[upper - 1];
    const Stop& to = kStops[upper];
    const double t = (b - from.at) / (to.at - from.at);
    return QColor(blend(from.red, to.red, t), blend(from.green, to.green, t),
                  blend(from.blue, to.blue, t));
}

}  // namespace orv::characterise_view
