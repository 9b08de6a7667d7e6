// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/file_text.h"

#include <algorithm>
#include <array>

#include "numbers/parse.h"

namespace orv::files::text {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Only C0 bytes and DEL count; bytes from 0x80 up are left for the UTF-8 check.
    return byte < 0x20 || byte == 0x7F;
}

// The length of the well-formed UTF-8 sequence at `at`: 1 for ASCII, 2 to 4
// for the others, 0 for a byte that starts none (a stray continuation byte,
// an overlong form, a surrogate, a sequence cut short).
std::size_t utf8SequenceAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) {
        // A byte past the end reads as 0, which fails every continuation range, so a sequence cut
        // short returns 0.
        return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0u;
    };
    const unsigned lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t size = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;  // the second byte's range
    // 0xC0 and 0xC1 are left out because they only start overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        // After E0 the second byte must be at least A0, which rejects overlong forms; after ED it
        // must be at most 9F, which keeps out the surrogates.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        // After F0 the second byte must be at least 90 (no overlong forms); after F4 it must be at
        // most 8F, which keeps code points at or below U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < size; ++k) {
        if (byte(k) < 0x80 || byte(k) > 0xBF) {
            return 0;
        }
    }
    return size;
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // `month` must be 1 to 12 because it indexes the table; parseUtc checks the range before it
    // calls this.
    return month == 2 && isLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

}  // namespace

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view withoutByteOrderMark(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    return text;
}

bool isUtf16(std::string_view text) {
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
        return true;
    }
    constexpr std::size_t kLookedAt = 32;
    // At most 32 bytes give 16 pairs, and a trailing odd byte is not looked at; pass 0 wants the
    // NUL first in each pair, and pass 1 wants it second, as in "A\0B\0".
    const std::size_t pairs = std::min(text.size(), kLookedAt) / 2;
    for (const std::size_t nul : {std::size_t{0}, std::size_t{1}}) {
        // Text of fewer than two bytes has no pairs and so is never taken as UTF-16 without a
        // mark.
        bool everyPair = pairs > 0;
        for (std::size_t k = 0; k < pairs && everyPair; ++k) {
            everyPair = text[2 * k + nul] == '\0' && text[2 * k + 1 - nul] != '\0';
        }
        if (everyPair) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> unreadableText(std::string_view text) {
    if (isUtf16(text)) {
        return std::string(kUtf16Refusal);
    }
    for (std::size_t cr = text.find('\r'); cr != std::string_view::npos;
         cr = text.find('\r', cr + 1)) {
        if (cr + 1 == text.size() || text[cr + 1] != '\n') {
            const auto line = 1 + std::count(text.begin(), text.begin() + cr, '\n');
            return "line " + std::to_string(line) +
                   ": line ends of CR alone: save the file with LF or CR LF line ends";
        }
    }
    return std::nullopt;
}

std::string oneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        if (isControl(c)) {
            c = ' ';
        }
    }
    return std::string(trimmed(line));
}

std::string quoted(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string out = "\"";
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t size = utf8SequenceAt(text, at);
        // The loop stops before any sequence that would pass 40 bytes; a byte that starts no
        // sequence counts as 1, so no sequence is ever split.
        if (at + std::max<std::size_t>(size, 1) > kShown) {
            break;
        }
        if (size == 0) {
            out += '?';
            ++at;
        } else if (size == 1) {
            out += isControl(text[at]) ? '?' : text[at];
            ++at;
        } else {
            out += text.substr(at, size);
            at += size;
        }
    }
    // The ellipsis is added only when bytes were left unshown.
    if (at < text.size()) {
        out += "...";
    }
    return out + '"';
}

std::optional<seams::LocalTime> parseUtc(std::string_view text) {
    constexpr std::string_view kPattern = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != kPattern.size()) {
        return std::nullopt;
    }
    for (std::size_t k = 0; k < text.size(); ++k) {
        const bool digit = text[k] >= '0' && text[k] <= '9';
        // A 'd' in the pattern takes any digit, and every other pattern character must match
        // exactly, so the length and all separators are fixed.
        if (kPattern[k] == 'd' ? !digit : text[k] != kPattern[k]) {
            return std::nullopt;
        }
    }
    const auto field = [&](std::size_t at, std::size_t size) {
        // Each slice holds only digits, as checked above.
        return static_cast<int>(*numbers::wholeNumber(text.substr(at, size)));
    };
    const seams::LocalTime time{field(0, 4),  field(5, 2),  field(8, 2),
                                field(11, 2), field(14, 2), field(17, 2)};
    // The || stops at a bad month before daysInMonth indexes with it; 2024-02-29 passes, and
    // 2100-02-29 fails because 2100 is divisible by 100 but not by 400.
    if (time.month < 1 || time.month > 12 || time.day < 1 ||
        time.day > daysInMonth(time.year, time.month) || time.hour > 23 || time.minute > 59 ||
        time.second > 60) {
        return std::nullopt;
    }
    return time;
}

std::optional<std::array<std::uint8_t, 11>> parseRegisters(std::string_view text) {
    std::array<std::uint8_t, 11> registers{};
    std::size_t taken = 0;
    // The text is trimmed again each round, so blanks between the bytes, whether one or many, are
    // skipped.
    while (!(text = trimmed(text)).empty()) {
        // A byte must be exactly two characters followed by a blank or the end: "0A0B" is refused
        // because text[2] is '0'.
        if (taken == registers.size() || text.size() < 2 ||
            (text.size() > 2 && !isBlank(text[2]))) {
            return std::nullopt;
        }
        // The two characters are read as base 16, so "1F" gives 31.
        const auto value = numbers::integerValue<std::uint8_t>(text.substr(0, 2), 16);
        if (!value) {
            return std::nullopt;
        }
        registers[taken++] = *value;
        text.remove_prefix(2);
    }
    // Fewer than eleven bytes are refused here; a twelfth is already refused inside the loop.
    if (taken != registers.size()) {
        return std::nullopt;
    }
    return registers;
}

std::optional<std::string_view> Lines::next() {
    if (atEnd_) {
        return std::nullopt;
    }
    // The number advances even when no line follows, so at the end number() is one past the last
    // line.
    ++number_;
    // Text that ends in an LF gives no empty last line, and empty text gives no line at all.
    if (rest_.empty()) {
        atEnd_ = true;
        return std::nullopt;
    }
    const std::size_t lineFeed = rest_.find('\n');
    std::string_view line = rest_.substr(0, lineFeed);
    rest_.remove_prefix(lineFeed == std::string_view::npos ? rest_.size() : lineFeed + 1);
    // Only one CR, the one just before the LF, is removed.
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return line;
}

}  // namespace orv::files::text
