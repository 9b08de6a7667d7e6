// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/registers.h"

#include "numbers/format.h"

namespace orv::converter {

std::string registerText(std::uint8_t value) {
    return numbers::hexText(value, 2);
}

std::string calibrationText(std::uint8_t high, std::uint8_t middle, std::uint8_t low) {
    return numbers::hexText(std::uint32_t{high} << 16 | std::uint32_t{middle} << 8 | low, 6);
}

std::string clockOutText(int inputClockHz, int code) {
    const double megahertz = code == 0 ? 0.0 : inputClockHz / double(1 << (code - 1)) / 1000000;
    return numbers::fixedText(megahertz, 6) + "MHz";
}

}  // namespace orv::converter
