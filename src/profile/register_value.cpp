// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/register_value.h"

namespace orv {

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

}  // namespace

RegisterValue parseRegisterValue(std::string_view text) {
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

}  // namespace orv
