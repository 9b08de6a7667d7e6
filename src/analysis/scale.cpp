// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/scale.h"

namespace orv::analysis {

Scale scaleOf(std::uint8_t adcon, std::uint8_t drate, double vref) {
    return Scale{gainOf(adcon), dataRateOf(drate), vref};
}

}  // namespace orv::analysis
