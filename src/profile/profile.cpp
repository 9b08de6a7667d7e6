// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/profile.h"

#include "files/file_text.h"
#include "numbers/format.h"
#include "numbers/parse.h"
#include "profile/ascii.h"
#include "profile/ini_document.h"

namespace orv::profile {

namespace {

constexpr std::string_view kEvmSection = "EVM";
constexpr std::string_view kTargetKey = "Target";
constexpr std::string_view kRegisterSection = "REG";

std::string hexByte(std::uint8_t value) {
    return "0x" + numbers::hexText(value, 2);
}

// A value from the file in quotation marks, for a message: at most 40
// bytes, every byte that is not printable ASCII shown as '?'.
std::string shown(std::string_view value) {
    constexpr std::size_t kShown = 40;
    std::string text = "\"";
    for (const char c : value.substr(0, kShown)) {
        text += c >= ' ' && c <= '~' ? c : '?';
    }
    return text + (value.size() > kShown ? "...\"" : "\"");
}

ProfileReading refused(std::string why) {
    return {std::nullopt, std::move(why), {}, {}, {}};
}

// Why a profile has none of the register keys under [REG].
std::string whyNoRegisterKeys(const IniDocument& document) {
    constexpr std::string_view kNothing = ", so no register to write";
    for (const std::string_view key : kProfileKeys) {
        const std::optional<std::string> section = document.sectionHolding(key);
        if (!section) {
            continue;
        }
        if (section->empty()) {
            return "the register keys stand before any section, not under [REG]" +
                   std::string(kNothing);
        }
        if (equalsIgnoringCase(*section, kRegisterSection)) {
            return "the register keys are under a second [" + *section + "], which is not read" +
                   std::string(kNothing);
        }
        return "the register keys are under [" + *section + "], not [REG]" + std::string(kNothing);
    }
    if (document.hasSection(kRegisterSection)) {
        return "[REG] holds none of the eleven register keys" + std::string(kNothing);
    }
    return "no [REG] section" + std::string(kNothing);
}

}  // namespace

ProfileReading readProfile(std::string_view fileText) {
    if (files::text::isUtf16(fileText)) {
        return refused(std::string(files::text::kUtf16Refusal));
    }
    const IniDocument document(fileText);
    const std::optional<std::string> target = document.value(kEvmSection, kTargetKey);
    if (!target) {
        return refused("no Target under [EVM]");
    }
    if (!equalsIgnoringCase(*target, kProfileTarget)) {
        return refused("[EVM] Target is " + shown(*target));
    }
    ProfileReading reading;
    ProfileRegisters registers{};
    for (std::size_t k = 0; k < kProfileKeys.size(); ++k) {
        const std::string_view key = kProfileKeys[k];
        const std::optional<std::string> value = document.value(kRegisterSection, key);
        if (!value) {
            reading.missingKeys.push_back(key);
            continue;
        }
        const numbers::LeadingHex number = numbers::leadingHex(*value);
        const std::string named = "[REG] " + std::string(key) + " value " + shown(*value);
        if (!number.value) {
            return refused(named + " is out of range: beyond 32 bits");
        }
        if (number.end > kProfileValueChars) {
            return refused(named + " runs past the " + std::to_string(kProfileValueChars) +
                           " characters a value is read with");
        }
        if (number.end == 0) {
            reading.unreadableValues.push_back({key, shown(*value)});
        }
        registers[k] = static_cast<std::uint8_t>(*number.value & 0xFF);
    }
    if (reading.missingKeys.size() == kProfileKeys.size()) {
        reading.noRegisterKeys = whyNoRegisterKeys(document);
    }
    reading.registers = registers;
    return reading;
}

std::string writeProfile(std::string_view existing, const ProfileRegisters& registers) {
    IniDocument document(existing);
    document.setValue(kEvmSection, kTargetKey, kProfileTarget);
    for (std::size_t k = 0; k < kProfileKeys.size(); ++k) {
        document.setValue(kRegisterSection, kProfileKeys[k], hexByte(registers[k]));
    }
    return document.text();
}

}  // namespace orv::profile
