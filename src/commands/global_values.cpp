// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/global_values.h"

#include <limits>

#include "numbers/parse.h"

namespace orv::commands {

namespace {

// One to four hexadecimal digits, nothing else.
std::optional<std::uint16_t> usbId(std::string_view text) {
    if (text.empty() || text.size() > 4 ||
        text.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) {
        return std::nullopt;
    }
    return numbers::hexValue<std::uint16_t>(text);
}

}  // namespace

UsbIdentity usbIdentity(const std::string& text) {
    const std::size_t first = text.find(':');
    const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    const std::string_view whole(text);
    const auto vendor = usbId(whole.substr(0, first));
    const auto product = first == std::string::npos
                             ? std::nullopt
                             : usbId(whole.substr(first + 1, second - first - 1));
    const bool serialGiven = second != std::string::npos;
    if (!vendor || !product || (serialGiven && second + 1 == text.size())) {
        throw Refusal("bad --usb '" + text +
                      "' (VID:PID or VID:PID:SERIAL, the ids in hexadecimal as 0451:BC01)");
    }
    UsbIdentity identity{*vendor, *product, std::nullopt};
    if (serialGiven) {
        identity.serialNumber = text.substr(second + 1);
    }
    return identity;
}

std::string portName(const std::string& text) {
    if (text.empty()) {
        throw Refusal("bad --port '' (a port's name: ttyUSB0, /dev/ttyACM0, COM3)");
    }
    return text;
}

std::uint32_t noiseSeed(const Value& given, std::string_view shown) {
    constexpr std::int64_t kLargest = std::numeric_limits<std::uint32_t>::max();
    const auto* seed = std::get_if<std::int64_t>(&given);
    if (!seed || *seed < 0 || *seed > kLargest) {
        throw Refusal("bad --seed '" + std::string(shown) + "' (a whole number from 0 to " +
                      std::to_string(kLargest) + ")");
    }
    return static_cast<std::uint32_t>(*seed);
}

}  // namespace orv::commands
