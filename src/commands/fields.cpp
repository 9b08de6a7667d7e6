// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/fields.h"

#include "commands/words.h"
#include "numbers/format.h"
#include "numbers/parse.h"

using namespace orv::converter;

namespace orv::commands {

namespace {

std::optional<int> codeOfWord(std::span<const FieldValue> values, std::string_view word) {
    for (const FieldValue& value : values) {
        if (sameWord(value.word, word)) {
            return value.code;
        }
    }
    return std::nullopt;
}

std::optional<int> channelOf(std::string_view word) {
    for (std::size_t k = 0; k < kChannelNames.size(); ++k) {
        if (sameWord(kChannelNames[k], word)) {
            return static_cast<int>(k);
        }
    }
    return std::nullopt;
}

std::optional<int> gainCodeOfText(std::string_view text) {
    for (const GainCode& entry : kGainCodes) {
        if (text == std::to_string(entry.gain)) {
            return entry.code;
        }
    }
    return std::nullopt;
}

std::optional<int> drateOfText(std::string_view text) {
    const auto sps = numbers::finiteNumber(text);
    const auto code = sps ? drateOf(*sps) : std::nullopt;
    return code ? std::optional<int>(*code) : std::nullopt;
}

// "AIN0,AIN1": the positive input, then the negative one, as the whole MUX
// byte.
std::string parseInputs(const FieldInfo& field, std::string_view text, std::optional<int>& mux) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        return std::string(field.key) + " takes two inputs, such as " + std::string(field.key) +
               "=" + kChannelNames[0] + "," + kChannelNames[1];
    }
    const auto positive = channelOf(text.substr(0, comma));
    const auto negative = channelOf(text.substr(comma + 1));
    if (!positive || !negative) {
        return std::string(field.key) + " takes inputs " +
               joined(withRuns(kChannelNames, " to "), ", ", " and ") + ": '" + std::string(text) +
               "'";
    }
    if (*positive == *negative) {
        return "AIN+ and AIN- cannot select the same channel !";
    }
    mux = encodeMux(*positive, *negative);
    return {};
}

// What a refusal of a value lists as the field's values.
std::string allowed(const FieldInfo& field) {
    const std::string words = joined(valueWords(field), ", ");
    if (field.kind == FieldKind::DataRate) {
        return std::string(field.unit) + " of the data-rate list: " + words;
    }
    return field.unit.empty() ? words : words + " (" + std::string(field.unit) + ")";
}

std::optional<int> codeOfText(const FieldInfo& field, std::string_view text) {
    switch (field.kind) {
        case FieldKind::Words:
            return codeOfWord(field.values, text);
        case FieldKind::Gain:
            return gainCodeOfText(text);
        case FieldKind::DataRate:
            return drateOfText(text);
        default:
            return std::nullopt;
    }
}

}  // namespace

const FieldInfo& fieldOf(FieldKind kind) {
    for (const FieldInfo& field : kFields) {
        if (field.kind == kind) {
            return field;
        }
    }
    return kFields.front();
}

std::string_view wordOf(std::span<const FieldValue> values, int code) {
    for (const FieldValue& value : values) {
        if (value.code == code) {
            return value.word;
        }
    }
    return {};
}

std::vector<std::string> valueWords(const FieldInfo& field) {
    std::vector<std::string> words;
    switch (field.kind) {
        case FieldKind::Words:
            for (const FieldValue& value : field.values) {
                words.emplace_back(value.word);
            }
            break;
        case FieldKind::Gain:
            for (const GainCode& entry : kGainCodes) {
                words.push_back(std::to_string(entry.gain));
            }
            break;
        case FieldKind::DataRate:
            for (const DataRate& rate : kDataRates) {
                words.push_back(numbers::shortestText(rate.samplesPerSecond));
            }
            break;
        case FieldKind::Inputs:
            words.assign(kChannelNames.begin(), kChannelNames.end());
            break;
        default:
            break;
    }
    return words;
}

std::vector<std::string> settableKeys() {
    std::vector<std::string> keys;
    for (const FieldInfo& field : kFields) {
        if (field.settable) {
            keys.emplace_back(field.key);
        }
    }
    return keys;
}

std::string setField(std::string_view name, std::string_view text, FieldSettings& settings) {
    for (std::size_t k = 0; k < kFields.size(); ++k) {
        const FieldInfo& field = kFields[k];
        if (!field.settable || !sameWord(name, field.key)) {
            continue;
        }
        std::optional<int>& code = settings.codes[k];
        if (code) {
            return std::string(field.key) + " is given twice";
        }
        if (field.kind == FieldKind::Inputs) {
            return parseInputs(field, text, code);
        }
        code = codeOfText(field, text);
        if (!code) {
            return "bad " + std::string(field.key) + " '" + std::string(text) + "' (" +
                   allowed(field) + ")";
        }
        return {};
    }
    return "no field '" + std::string(name) + "' (" + joined(settableKeys(), ", ") + ")";
}

std::vector<RegisterWrite> fieldWrites(const FieldSettings& settings, const RegisterImage& read) {
    std::vector<RegisterWrite> writes;
    for (std::uint8_t address = 0; address < kRegisterCount; ++address) {
        std::uint8_t value = read[address];
        bool written = false;
        for (std::size_t k = 0; k < kFields.size(); ++k) {
            if (settings.codes[k] && kFields[k].bits.address == address) {
                value = kFields[k].bits.with(value, *settings.codes[k]);
                written = true;
            }
        }
        if (written) {
            writes.push_back({address, value});
        }
    }
    return writes;
}

std::string writeCommandText(std::span<const converter::RegisterWrite> writes) {
    std::string text = "orvellin-cli write";
    for (const converter::RegisterWrite& write : writes) {
        text += std::string(" ") + converter::kRegisterNames[write.address] + '=' +
                converter::registerText(write.value);
    }
    return text;
}

std::optional<std::uint8_t> registerAddress(std::string_view name) {
    for (std::size_t a = 0; a < kRegisterNames.size(); ++a) {
        if (sameWord(kRegisterNames[a], name)) {
            return static_cast<std::uint8_t>(a);
        }
    }
    return std::nullopt;
}

std::string addRegisterWrite(std::string_view name, std::optional<std::uint8_t> value,
                             std::string_view shown, std::vector<RegisterWrite>& writes) {
    const auto address = registerAddress(name);
    if (!address) {
        const std::vector<std::string> names(kRegisterNames.begin(), kRegisterNames.end());
        return "no register '" + std::string(name) + "' (" + joined(names, ", ") + ")";
    }
    if (!value) {
        return "bad value for " + std::string(kRegisterNames[*address]) + ": '" +
               std::string(shown) + "' (two hexadecimal digits, 00 to FF)";
    }
    writes.push_back({*address, *value});
    return {};
}

std::string muxText(std::uint8_t mux) {
    const MuxChannels channels = decodeMux(mux);
    return std::string(kChannelNames[static_cast<std::size_t>(channels.positive)]) + "," +
           kChannelNames[static_cast<std::size_t>(channels.negative)];
}

}  // namespace orv::commands
