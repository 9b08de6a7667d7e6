// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/register_report.h"

#include "commands/fields.h"
#include "commands/words.h"
#include "numbers/format.h"
#include "numbers/parse.h"

using namespace orv::converter;

namespace orv::commands {

namespace {

// One field: its key, its JSON value and its text.
struct FieldLine {
    std::string key;
    Json value;
    std::string text;
};

// A Words field's word, with the unit after one that is a number: "10 uA".
std::string wordText(const FieldInfo& field, std::string_view word) {
    const bool number = !field.unit.empty() && numbers::finiteNumber(word);
    return std::string(word) + (number ? " " + std::string(field.unit) : "");
}

// The IO pins, D3 first: each with its direction and level.
FieldLine pinsLine(const FieldInfo& field, std::uint8_t io) {
    Json pins = Json::object();
    std::string text;
    for (const field::IoPin& pin : field::kIoPins) {
        const std::string direction(wordOf(kDirectionValues, (io & pin.direction) != 0));
        const std::string level(wordOf(kLevelValues, (io & pin.level) != 0));
        pins[pin.name] = {{"direction", direction}, {"level", level}};
        text += (text.empty() ? "" : ", ") + std::string(pin.name) + " " + direction + " " + level;
    }
    return {std::string(field.key), pins, text};
}

FieldLine lineOf(const FieldInfo& field, const RegisterImage& image) {
    const std::string key(field.key);
    const std::uint8_t value = image[field.bits.address];
    const int code = field.bits.codeIn(value);
    switch (field.kind) {
        case FieldKind::Words: {
            const std::string word(wordOf(field.values, code));
            return {key, word, wordText(field, word)};
        }
        case FieldKind::Number:
            return {key, code, std::to_string(code)};
        case FieldKind::Gain: {
            const int gain = gainOf(value);
            return {key, gain, std::to_string(gain)};
        }
        case FieldKind::DataRate: {
            // A number keeps its unit in its key: "rate_sps".
            const std::string unit(field.unit);
            const auto rate = dataRateOf(value);
            return {key + "_" + lowerCase(unit), rate ? Json(*rate) : Json(nullptr),
                    rate ? numbers::shortestText(*rate) + " " + unit
                         : "unknown (" + std::string(kRegisterNames[field.bits.address]) + " " +
                               registerText(value) + ")"};
        }
        case FieldKind::Inputs:
            return {key, muxText(value), muxText(value)};
        case FieldKind::Pins:
            return pinsLine(field, value);
        case FieldKind::Calibration: {
            const std::size_t low = field.bits.address;
            const std::string text = calibrationText(image[low + 2], image[low + 1], image[low]);
            return {key, text, text};
        }
    }
    return {key, nullptr, {}};
}

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text;
}

}  // namespace

Json registersJson(const RegisterImage& image) {
    Json registers = Json::object();
    for (std::size_t a = 0; a < image.size(); ++a) {
        registers[kRegisterNames[a]] = registerText(image[a]);
    }
    return registers;
}

Json fieldsJson(const RegisterImage& image) {
    Json fields = Json::object();
    for (const FieldInfo& field : kFields) {
        FieldLine line = lineOf(field, image);
        fields[line.key] = std::move(line.value);
    }
    return fields;
}

Json writesJson(std::span<const RegisterWrite> writes) {
    Json written = Json::object();
    for (const RegisterWrite& write : writes) {
        written[kRegisterNames[write.address]] = registerText(write.value);
    }
    return written;
}

std::string registersText(const RegisterImage& image) {
    std::string text = "Register  Address  Value\n";
    for (std::size_t a = 0; a < image.size(); ++a) {
        text += padded(kRegisterNames[a], 10) +
                padded(registerText(static_cast<std::uint8_t>(a)), 9) + registerText(image[a]) +
                "\n";
    }
    text += "\nField             Value\n";
    // The table names each field as `set` does; a unit is in the text.
    for (const FieldInfo& field : kFields) {
        text += padded(std::string(field.key), 18) + lineOf(field, image).text + "\n";
    }
    return text;
}

}  // namespace orv::commands
