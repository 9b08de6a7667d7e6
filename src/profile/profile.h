// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::profile {

// A profile: the converter's eleven register bytes under [REG] and the EVM
// type under [EVM], in an initialisation file (see ini_document.h).
inline constexpr std::string_view kProfileTarget = "VXR5307";

// The register keys in address order, 0x00 to 0x0A. The data-rate register
// is stored as "DRAT", not under its register name.
inline constexpr std::array<std::string_view, 11> kProfileKeys = {
    "STATUS", "MUX", "ADCON", "DRAT", "IO", "OFC0", "OFC1", "OFC2", "FSC0", "FSC1", "FSC2"};

using ProfileRegisters = std::array<std::uint8_t, 11>;

// A register's value is read through a buffer of 16 characters: only the
// first 15 characters of the value count.
inline constexpr std::size_t kProfileValueChars = 15;

// A profile read, or why it is refused.
struct ProfileReading {
    std::optional<ProfileRegisters> registers;  // nothing when refused
    // Why, for a message: "[EVM] Target is \"VXR5308\"", "[REG] MUX value
    // \"0x1FFFFFFFF\" is out of range: beyond 32 bits", ...
    std::string refusal;
    // The keys the profile does not have under [REG], in address order; each
    // of these registers reads as 0.
    std::vector<std::string_view> missingKeys;
    // The keys under [REG] whose value has no hexadecimal digit to read
    // ("zz", an empty value), in address order, each with its value as a
    // message shows it ("\"zz\""); each of these registers reads as 0.
    struct Unreadable {
        std::string_view key;
        std::string shownValue;
    };
    std::vector<Unreadable> unreadableValues;
    // When all eleven are missing, where the keys are not, for the command
    // line, which refuses such a profile: "no [REG] section, so no register
    // to write", ... The window loads it as eleven zeros.
    std::string noRegisterKeys;
};

// The registers of a profile whose [EVM] "Target" equals kProfileTarget
// without regard to case. Each value is read by numbers::leadingHex (as
// strtoul reads it) and kept to its low 8 bits; a missing key, and a value
// without a digit to read, read as 0 (missingKeys, unreadableValues).
// Refused: a file in UTF-16, a file without that Target, and a value beyond
// 32 bits or whose number runs past the kProfileValueChars characters read
// (the digits beyond them would be lost). A UTF-8 byte order mark is
// skipped.
ProfileReading readProfile(std::string_view fileText);

// `existing` (empty for a new file) after writing "Target" = kProfileTarget
// into [EVM] and then every register, in address order, as "0x" and two
// upper-case hexadecimal digits into [REG]. A new file is
// "[EVM]\r\nTarget=VXR5307\r\n[REG]\r\nSTATUS=0x..\r\n...FSC2=0x..\r\n".
std::string writeProfile(std::string_view existing, const ProfileRegisters& registers);

}  // namespace orv::profile
