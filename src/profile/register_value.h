// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orv {

// A register value's text read as an unsigned hexadecimal number, the way
// the C library's strtoul reads base 16 with a 32-bit unsigned long: leading
// white space skipped, an optional sign, an optional "0x" or "0X", then the
// digits up to the first other character. No digits gives 0; a minus sign
// negates the number modulo 2^32.
struct RegisterValue {
    // Nothing for a number beyond 32 bits, whatever the sign, where strtoul
    // would give 0xFFFFFFFF and the digits written would be lost.
    std::optional<std::uint32_t> value;
    // How many characters the number takes from the start of the text, as
    // strtoul's end pointer tells: 0 when no digit is read.
    std::size_t end = 0;
};
RegisterValue parseRegisterValue(std::string_view text);

}  // namespace orv
