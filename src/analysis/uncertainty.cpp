// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/uncertainty.h"

namespace orv::analysis {

NoiseUncertainty noiseUncertainty(std::span<const std::int32_t>, const NoiseFigures&) {
    return {};
}

double chiSquareQuantile(double, double) {
    return 0.0;
}

double expectedRangeSigmas(std::size_t) {
    return 0.0;
}

}  // namespace orv::analysis
