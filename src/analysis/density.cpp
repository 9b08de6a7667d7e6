// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/density.h"

namespace orv::analysis {

std::optional<DensityWindow> densityWindowNamed(std::string_view name) {
    if (name == "hann") {
        return DensityWindow::Hann;
    }
    if (name == "blackman-harris") {
        return DensityWindow::BlackmanHarris;
    }
    if (name == "flat-top") {
        return DensityWindow::FlatTop;
    }
    return std::nullopt;
}

const char* densityWindowName(DensityWindow window) {
    switch (window) {
        case DensityWindow::Hann:
            return "hann";
        case DensityWindow::BlackmanHarris:
            return "blackman-harris";
        case DensityWindow::FlatTop:
            return "flat-top";
    }
    return "hann";
}

std::size_t defaultSegment(std::size_t) {
    return 0;
}

std::optional<DensitySpectrum> welchDensity(std::span<const std::int32_t>, std::size_t,
                                            DensityWindow) {
    return std::nullopt;
}

std::optional<double> noiseDensity(std::span<const std::int32_t>, std::optional<double>) {
    return std::nullopt;
}

}  // namespace orv::analysis
