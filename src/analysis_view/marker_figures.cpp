// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis_view/marker_figures.h"

#include <algorithm>
#include <cmath>

#include "analysis_view/volt_text.h"
#include "numbers/format.h"

namespace orv::analysis_view {

std::optional<MarkerFigures> markerFigures(std::span<const std::int32_t> codes, std::size_t a,
                                           std::size_t b, std::optional<double> rateHz) {
    if (codes.empty()) {
        return std::nullopt;
    }
    MarkerFigures figures;
    figures.first = std::clamp<std::size_t>(std::min(a, b), 1, codes.size());
    figures.last = std::clamp<std::size_t>(std::max(a, b), 1, codes.size());
    const auto range = codes.subspan(figures.first - 1, figures.last - figures.first + 1);
    const double count = double(range.size());
    double sum = 0.0;
    for (const std::int32_t code : range) {
        sum += code;
    }
    figures.mean = sum / count;
    double squares = 0.0;
    for (const std::int32_t code : range) {
        const double deviation = code - figures.mean;
        squares += deviation * deviation;
    }
    figures.rms = std::sqrt(squares / count);
    const auto [low, high] = std::minmax_element(range.begin(), range.end());
    figures.peakToPeak = *high - *low;
    if (rateHz && *rateHz > 0.0) {
        figures.seconds = double(figures.last - figures.first) / *rateHz;
    }
    return figures;
}

std::string markerText(const MarkerFigures& figures, std::optional<double> voltsPerCode) {
    const auto value = [&](double codes) {
        return voltsPerCode ? voltsText(codes * *voltsPerCode)
                            : numbers::fixedText(codes, 3) + " codes";
    };
    const std::size_t count = figures.last - figures.first + 1;
    std::string text = "Samples " + std::to_string(figures.first) + " to " +
                       std::to_string(figures.last) + " (" + std::to_string(count) +
                       (count == 1 ? " result" : " results") + "): mean " + value(figures.mean) +
                       ", RMS (std) " + value(figures.rms) + ", peak-to-peak " +
                       value(double(figures.peakToPeak)) + ", ";
    text += figures.seconds ? numbers::fixedText(*figures.seconds, 6) + " s apart"
                            : std::string("time apart unknown (no data rate)");
    return text;
}

}  // namespace orv::analysis_view
