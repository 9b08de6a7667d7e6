// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "seams/clock.h"

// The pieces of plain text the block files' readers share. Numbers are read
// by numbers/parse.h: no locale, no exceptions.
namespace orv::files::text {

// Without blanks (spaces, tabs) at either end.
std::string_view trimmed(std::string_view text);

// Without a leading UTF-8 byte order mark, which the readers skip: the text
// after it is what the file says.
std::string_view withoutByteOrderMark(std::string_view text);

// What the readers say of a file in UTF-16, which none of them reads.
inline constexpr std::string_view kUtf16Refusal = "UTF-16 text is not read: save it as UTF-8";

// Whether `text` is UTF-16: it starts with a UTF-16 byte order mark (FF FE
// or FE FF), or its first characters (up to 16) are each a byte and a NUL,
// the NUL on the same side every time, as UTF-16 without the mark writes
// ASCII. Text in UTF-8 holds no NUL at all.
bool isUtf16(std::string_view text);

// Why `text` cannot be read as lines at all, or nothing: UTF-16
// (kUtf16Refusal), or a line ended by a CR alone ("line 3: line ends of CR
// alone: ..."), which Lines would not end there.
std::optional<std::string> unreadableText(std::string_view text);

// A free text as one line of a header: control characters (line breaks
// among them) become spaces, blanks at either end go. Writing and reading
// both apply it, so what is read writes back unchanged.
std::string oneLine(std::string_view text);

// Text from a file quoted in a message: at most 40 bytes, cut between
// UTF-8 sequences, control characters and bytes that are not UTF-8 (a
// binary file's) shown as '?'.
std::string quoted(std::string_view text);

// "2026-12-11T12:00:00Z" exactly; a second of 60 is a leap second.
std::optional<seams::LocalTime> parseUtc(std::string_view text);

// Eleven bytes of two hexadecimal digits each, separated by blanks.
std::optional<std::array<std::uint8_t, 11>> parseRegisters(std::string_view text);

// The lines of a text, each without its LF or CR LF. The last line needs no
// line break; nothing follows a final one.
class Lines {
public:
    explicit Lines(std::string_view text) : rest_(text) {}

    // The next line, or nothing at the end of the text.
    std::optional<std::string_view> next();

    // The number, from 1, of the line `next` returned last; at the end, the
    // number a further line would have had.
    std::size_t number() const { return number_; }

private:
    std::string_view rest_;
    std::size_t number_ = 0;
    bool atEnd_ = false;
};

}  // namespace orv::files::text
