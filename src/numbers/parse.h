// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

// Numbers read from text. No reader looks at the locale (decimals take a
// point under every locale, never a comma) or throws. All but leadingHex
// take the whole text or nothing: no blanks around the number, no plus sign.
namespace orv::numbers {

// An integer as std::from_chars reads it in `base`: a minus sign only for a
// signed T, then digits (of either case in base 16) and nothing else;
// nothing when the value does not fit T.
template <std::integral T>
std::optional<T> integerValue(std::string_view text, int base = 10) {
    T value{};
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, base);
    if (result.ec != std::errc() || result.ptr != end) {
        return std::nullopt;
    }
    return value;
}

// Decimal digits with an optional leading minus. One beyond 64 bits reads
// as the nearest 64-bit number, so that a caller refuses it as out of range
// rather than as not a number.
std::optional<std::int64_t> wholeNumber(std::string_view text);

// Decimal digits alone, without a sign, at most `largest`.
std::optional<std::int64_t> digitsValue(std::string_view text, std::int64_t largest);

// `text` without a leading "0x" or "0X".
std::string_view withoutHexPrefix(std::string_view text);

// A hexadecimal number: an optional "0x" or "0X", then digits of either
// case; nothing when the value does not fit T.
template <std::unsigned_integral T>
std::optional<T> hexValue(std::string_view text) {
    return integerValue<T>(withoutHexPrefix(text), 16);
}

// One or two hexadecimal digits, optionally after "0x" or "0X".
std::optional<std::uint8_t> hexByte(std::string_view text);

// The hexadecimal number at the start of `text`, the way the C library's
// strtoul reads base 16 with a 32-bit unsigned long: leading white space
// skipped, an optional sign, an optional "0x" or "0X", then the digits up to
// the first other character. No digits give 0; a minus sign negates the
// number modulo 2^32.
struct LeadingHex {
    // Nothing for a number beyond 32 bits, whatever the sign, where strtoul
    // would give 0xFFFFFFFF and the digits written would be lost.
    std::optional<std::uint32_t> value;
    // How many characters the number takes from the start of the text, as
    // strtoul's end pointer tells: 0 when no digit is read.
    std::size_t end = 0;
};
LeadingHex leadingHex(std::string_view text);

// A finite decimal number, fixed ("2.5", ".5", "-0") or scientific ("1e-3",
// "4E2"). Infinities, NaNs and numbers no double holds are refused.
std::optional<double> finiteNumber(std::string_view text);

// A finite decimal number in fixed notation: finiteNumber without an
// exponent.
std::optional<double> fixedNumber(std::string_view text);

// Whether `text` is a decimal number that no double holds (1e999, 1e-999),
// which finiteNumber refuses: out of range rather than not a number.
bool beyondDoubles(std::string_view text);

}  // namespace orv::numbers
