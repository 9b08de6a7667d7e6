// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/registers.h"

#include "numbers/format.h"

namespace orv::converter {

// Turns register bytes into user texts: two-digit hex values, a six-digit calibration value, the
// clock output in megahertz, and a field's one-line description.
std::string registerText(std::uint8_t value) {
    return numbers::hexText(value, 2);
}

std::string calibrationText(std::uint8_t high, std::uint8_t middle, std::uint8_t low) {
    return numbers::hexText(std::uint32_t{high} << 16 | std::uint32_t{middle} << 8 | low, 6);
}

std::string clockOutText(int inputClockHz, int code) {
    // Code 3 with a 7680000 Hz input halves it twice, giving 1920000 Hz, shown as 1.920000MHz;
    // code 0 gives 0.
    const double megahertz = code == 0 ? 0.0 : inputClockHz / double(1 << (code - 1)) / 1000000;
    return numbers::fixedText(megahertz, 6) + "MHz";
}

std::string fieldDescription(RegisterField bits) {
    for (const FieldMeaning& entry : kFieldMeanings) {
        if (entry.bits.address != bits.address || entry.bits.mask != bits.mask) {
            continue;
        }
        const int low = bits.shift();
        int high = low;
        // A field's bits form one run, so stepping up from the lowest set bit finds the top: mask
        // 0x07 gives bits 2:0.
        while (high < 7 && ((bits.mask >> (high + 1)) & 1) != 0) {
            ++high;
        }
        const std::string where = high == low
                                      ? "bit " + std::to_string(low)
                                      : "bits " + std::to_string(high) + ":" + std::to_string(low);
        return std::string(kRegisterNames[bits.address]) + " " + where + " (" + entry.name +
               "): " + entry.meaning;
    }
    return {};
}

}  // namespace orv::converter
