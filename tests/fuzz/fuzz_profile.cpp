// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a profile file: reading must not fail, and writing a profile
// into them must keep the rules the readers rely on. A broken rule aborts.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/file_text.h"
#include "numbers/parse.h"
#include "profile/ini_document.h"
#include "profile/profile.h"

namespace {

void require(bool holds, const char* rule) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", rule);
        std::abort();
    }
}

// The registers to write, taken from the input so they vary with it.
orv::profile::ProfileRegisters registersFrom(std::string_view input) {
    orv::profile::ProfileRegisters registers{};
    for (std::size_t k = 0; k < registers.size() && k < input.size(); ++k) {
        registers[k] = static_cast<std::uint8_t>(input[input.size() - 1 - k]);
    }
    return registers;
}

std::string_view lineBreakOf(std::string_view text) {
    const std::size_t first = text.find_first_of("\r\n");
    if (first == std::string_view::npos || text.substr(first, 2) == "\r\n") {
        return "\r\n";
    }
    return text.substr(first, 1);
}

// Text without any '[' has no section: a profile written into it is the text
// itself, a line break when it lacks a final one (a byte order mark alone is
// no line), then a new file's lines in the text's own line ending.
std::string expectedWithoutSections(std::string_view input,
                                    const orv::profile::ProfileRegisters& registers) {
    const std::string_view lineBreak = lineBreakOf(input);
    std::string expected(input);
    if (!orv::files::text::withoutByteOrderMark(input).empty() && expected.back() != '\r' &&
        expected.back() != '\n') {
        expected += lineBreak;
    }
    const std::string fresh = orv::profile::writeProfile("", registers);
    for (std::size_t k = 0; k < fresh.size(); ++k) {
        if (fresh.compare(k, 2, "\r\n") == 0) {
            expected += lineBreak;
            ++k;
        } else {
            expected += fresh[k];
        }
    }
    return expected;
}

// The C library's own reading, narrowed to a 32-bit unsigned long: nothing
// for a magnitude beyond 32 bits, where that would give 0xFFFFFFFF whatever
// the sign; and where its end pointer stops.
orv::numbers::LeadingHex strtoulReading(std::string_view text) {
    const std::string terminated(text);
    const char* start = terminated.c_str();
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(start, &end, 16);
    const auto stop = static_cast<std::size_t>(end - start);
    std::size_t sign = 0;
    while (sign < stop && (start[sign] == ' ' || (start[sign] >= '\t' && start[sign] <= '\r'))) {
        ++sign;
    }
    const unsigned long long magnitude = start[sign] == '-' ? 0 - value : value;
    if (errno == ERANGE || magnitude > 0xFFFFFFFFu) {
        return {std::nullopt, stop};
    }
    return {static_cast<std::uint32_t>(value), stop};
}

void requireStrtoulReading(std::string_view text) {
    const orv::numbers::LeadingHex read = orv::numbers::leadingHex(text);
    const orv::numbers::LeadingHex expected = strtoulReading(text);
    require(read.value == expected.value && read.end == expected.end,
            "a register value reads as strtoul reads it");
}

// A reading is registers or a refusal, never both, never neither; the
// missing keys are named, and all of them missing is explained.
void requireSound(const orv::profile::ProfileReading& reading) {
    require(reading.registers.has_value() == reading.refusal.empty(),
            "a profile is read or refused with a reason");
    require(
        !reading.registers || reading.noRegisterKeys.empty() ==
                                  (reading.missingKeys.size() != orv::profile::kProfileKeys.size()),
        "a profile without any register key says where they are not");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const orv::profile::IniDocument document(input);
    require(document.text() == input, "an unchanged document is its input");
    for (const std::string_view key : {"Target", "MUX", "DRAT", ""}) {
        for (const std::string_view section : {"EVM", "REG"}) {
            if (const std::optional<std::string> value = document.value(section, key)) {
                require(value->find_first_of("\r\n") == std::string::npos, "a value is one line");
                requireStrtoulReading(*value);
            }
        }
    }
    requireStrtoulReading(input);
    requireSound(orv::profile::readProfile(input));

    // Saving refuses to write into UTF-16, which the reader refuses.
    const orv::profile::ProfileRegisters registers = registersFrom(input);
    const std::string written = orv::profile::writeProfile(input, registers);
    const orv::profile::ProfileReading readBack = orv::profile::readProfile(written);
    requireSound(readBack);
    require(orv::files::text::isUtf16(input) || readBack.registers == registers,
            "a written profile reads back");
    require(readBack.missingKeys.empty(), "a written profile has every register key");
    require(orv::profile::writeProfile(written, registers) == written,
            "writing twice changes nothing");
    if (input.find('[') == std::string_view::npos) {
        require(written == expectedWithoutSections(input, registers),
                "a file without sections gains the new lines at its end only");
    }

    orv::profile::IniDocument edited(input);
    edited.setValue("Fuzz Section", "Some Key", "some value");
    require(
        orv::profile::IniDocument(edited.text()).value("fuzz section", "some key") == "some value",
        "a set value reads back");
    return 0;
}
