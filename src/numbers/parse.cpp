// SPDX-License-Identifier: GPL-3.0-or-later
#include "numbers/parse.h"

#include <cmath>
#include <limits>

namespace orv::numbers {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<double> finiteIn(std::string_view text, std::chars_format format) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, format);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<std::int64_t> wholeNumber(std::string_view text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (result.ptr != end || text.empty()) {
        return std::nullopt;
    }
    if (result.ec == std::errc::result_out_of_range) {
        return text.starts_with('-') ? std::numeric_limits<std::int64_t>::min()
                                     : std::numeric_limits<std::int64_t>::max();
    }
    if (result.ec != std::errc()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> digitsValue(std::string_view text, std::int64_t largest) {
    if (text.empty() || text.front() == '-') {
        return std::nullopt;
    }
    const auto value = integerValue<std::int64_t>(text);
    if (!value || *value > largest) {
        return std::nullopt;
    }
    return value;
}

std::string_view withoutHexPrefix(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
    }
    return text;
}

std::optional<std::uint8_t> hexByte(std::string_view text) {
    text = withoutHexPrefix(text);
    if (text.size() > 2) {
        return std::nullopt;
    }
    return integerValue<std::uint8_t>(text, 16);
}

LeadingHex leadingHex(std::string_view text) {
    std::size_t k = 0;
    while (k < text.size() && isSpace(text[k])) {
        ++k;
    }
    bool negative = false;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) {
        negative = text[k] == '-';
        ++k;
    }
    // A prefix that no digit follows is the number 0 and an 'x' after it.
    if ((text.substr(k, 2) == "0x" || text.substr(k, 2) == "0X") && k + 2 < text.size() &&
        hexDigit(text[k + 2]) >= 0) {
        k += 2;
    }
    const std::size_t digits = k;
    std::uint64_t value = 0;
    bool beyond = false;
    for (; k < text.size() && hexDigit(text[k]) >= 0; ++k) {
        value = value * 16 + static_cast<std::uint64_t>(hexDigit(text[k]));
        if (value > 0xFFFFFFFFu) {
            beyond = true;
            value = 0;
        }
    }
    if (k == digits) {
        return {0u, 0};
    }
    if (beyond) {
        return {std::nullopt, k};
    }
    const auto result = static_cast<std::uint32_t>(value);
    return {negative ? static_cast<std::uint32_t>(0u - result) : result, k};
}

std::optional<double> finiteNumber(std::string_view text) {
    return finiteIn(text, std::chars_format::general);
}

std::optional<double> fixedNumber(std::string_view text) {
    return finiteIn(text, std::chars_format::fixed);
}

bool beyondDoubles(std::string_view text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ptr == end && result.ec == std::errc::result_out_of_range;
}

}  // namespace orv::numbers
