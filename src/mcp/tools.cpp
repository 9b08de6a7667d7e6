// SPDX-License-Identifier: GPL-3.0-or-later
#include "mcp/tools.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <vector>

#include "commands/fields.h"
#include "commands/keyed_options.h"
#include "converter/registers.h"

namespace orv::mcp {

using namespace orv::commands;
using converter::FieldInfo;
using converter::FieldKind;

namespace {

// A field's values as `set` takes them: the gains as integers, the data
// rates as numbers, the inputs as "AIN0,AIN1", the others as their words.
Json fieldSchema(const FieldInfo& field) {
    // Only the Inputs case and the default case read these words.
    const std::vector<std::string> words = valueWords(field);
    switch (field.kind) {
        // Each gain of kGainCodes becomes an allowed integer, in the table's order.
        case FieldKind::Gain: {
            Json gains = Json::array();
            for (const converter::GainCode& entry : converter::kGainCodes) {
                gains.push_back(entry.gain);
            }
            return {{"type", "integer"}, {"enum", gains}};
        }
        // Each rate of kDataRates becomes an allowed value, and the field's unit is named in the
        // description.
        case FieldKind::DataRate: {
            Json rates = Json::array();
            for (const converter::DataRate& rate : converter::kDataRates) {
                rates.push_back(rate.samplesPerSecond);
            }
            return {{"type", "number"},
                    {"enum", rates},
                    {"description", "in " + std::string(field.unit)}};
        }
        // The value pairs two inputs, so there is no enum. The description shows the form with the
        // first two words and the span of all words, and it reads words[1], so the field needs at
        // least two words.
        case FieldKind::Inputs:
            return {{"type", "string"},
                    {"description", "the positive input, then the negative one: " + words.front() +
                                        "," + words[1] + " (" + words.front() + " ... " +
                                        words.back() + ")"}};
        // Any other field kind takes one of its words as given.
        default:
            return {{"type", "string"}, {"enum", words}};
    }
}

// The help of a value, with its unit where it has one: "... (SPS)".
std::string described(std::string_view help, const ValueType& type) {
    std::string text(help);
    // A duration always says seconds, whatever type.unit holds.
    if (type.kind == ValueKind::Duration) {
        return text + " (seconds)";
    }
    // The unit is added only when the help does not already name it: help "data rate" with unit
    // "SPS" becomes "data rate (SPS)", while "rate in SPS" stays as it is.
    if (!type.unit.empty() && text.find(std::string(type.unit)) == std::string::npos) {
        text += " (" + std::string(type.unit) + ")";
    }
    return text;
}

// The JSON Schema of a value of `type`.
Json schemaOf(const ValueType& type, std::string_view help) {
    Json schema;
    switch (type.kind) {
        case ValueKind::Count:
            schema = {{"type", "integer"}, {"minimum", std::int64_t(type.least)}};
            // A most of zero or less means no upper bound: least 1 and most 0 give only "minimum":
            // 1.
            if (type.most > 0) {
                schema["maximum"] = std::int64_t(type.most);
            }
            break;
        case ValueKind::Number:
        case ValueKind::Duration:
            // Numbers and durations must lie above zero, and zero itself is outside the schema.
            schema = {{"type", "number"}, {"exclusiveMinimum", 0}};
            break;
        case ValueKind::Choice:
            schema = {{"type", "string"},
                      {"enum", std::vector<std::string>(type.words.begin(), type.words.end())}};
            break;
        case ValueKind::NumberChoice:
            schema = {
                {"type", "integer"},
                {"enum", std::vector<std::int64_t>(type.numbers.begin(), type.numbers.end())}};
            break;
        case ValueKind::CountList:
        case ValueKind::NumberList:
            schema = {
                {"type", "array"},
                {"items", {{"type", type.kind == ValueKind::CountList ? "integer" : "number"}}},
                {"minItems", 1}};
            break;
        case ValueKind::ReadFile:
        case ValueKind::WriteFile:
        case ValueKind::Folder:
            schema = {{"type", "string"}, {"minLength", 1}};
            break;
        case ValueKind::Flag:
            schema = {{"type", "boolean"}};
            break;
        case ValueKind::Registers: {
            Json properties = Json::object();
            for (const char* name : converter::kRegisterNames) {
                // Each register holds one byte, 0 to 255. Names outside kRegisterNames are
                // refused, and at least one register must be given.
                properties[name] = {{"type", "integer"}, {"minimum", 0}, {"maximum", 255}};
            }
            schema = {{"type", "object"},
                      {"properties", properties},
                      {"additionalProperties", false},
                      {"minProperties", 1}};
            break;
        }
        case ValueKind::Fields: {
            Json properties = Json::object();
            for (const FieldInfo& field : converter::kFields) {
                // Only settable fields are offered, each with the schema fieldSchema builds for
                // its kind.
                if (field.settable) {
                    properties[std::string(field.key)] = fieldSchema(field);
                }
            }
            schema = {{"type", "object"},
                      {"properties", properties},
                      {"additionalProperties", false},
                      {"minProperties", 1}};
            break;
        }
    }
    // Set after the switch, so every kind gets its description with the unit.
    schema["description"] = described(help, type);
    return schema;
}

Json inputSchema(const CommandRow& row) {
    Json properties = Json::object();
    Json required = Json::array();
    if (row.argument) {
        // The positional argument is a property like any option, and it is required only when the
        // row marks it needed.
        properties[std::string(row.argument->key)] =
            schemaOf(*row.argument->type, row.argument->help);
        if (row.argument->needed) {
            required.push_back(row.argument->key);
        }
    }
    for (const OptionUse& use : row.options) {
        properties[use.key()] = schemaOf(*use.type, use.help);
        if (use.need == Need::Required) {
            required.push_back(use.key());
        }
    }
    Json schema{{"type", "object"}, {"properties", properties}};
    // "required" is left out entirely when nothing is required.
    if (!required.empty()) {
        schema["required"] = required;
    }
    // Extra keys are refused in the schema, as readArguments refuses them with BadArguments.
    schema["additionalProperties"] = false;
    return schema;
}

// "Profile save", "Power-down".
std::string titleOf(const CommandRow& row) {
    std::string title(row.name);
    // Only the first character is upper-cased: "profile save" gives "Profile save".
    title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    return title;
}

// The JSON value as a refusal shows it: a text as it stands, anything else
// as JSON.
std::string shownOf(const Json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// Never returns, so the switch cases in valueOf and namedOf do not fall through. The message
// reads, for example, parameter 'count' of collect takes an integer, not "ten".
[[noreturn]] void badType(const CommandRow& row, std::string_view key, std::string_view what,
                          const Json& value) {
    throw BadArguments{"parameter '" + std::string(key) + "' of " + toolName(row) + " takes " +
                       std::string(what) + ", not " + value.dump()};
}

// A JSON number that is a whole one (5, or 5.0), or none.
std::optional<std::int64_t> wholeOf(const Json& value) {
    if (value.is_number_integer()) {
        // An unsigned value above the int64 range is clamped to the largest int64 rather than
        // wrapped, so the option's range check sees a huge number instead of a negative one.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
            return std::numeric_limits<std::int64_t>::max();  // refused by the range
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double real = value.get<double>();
        // A float counts only when it has no fraction and fits below 2^63: 5.0 gives 5, while 5.5
        // and 1e19 give none, which keeps the cast defined.
        if (real == std::floor(real) && std::abs(real) < 9.2e18) {
            return static_cast<std::int64_t>(real);
        }
    }
    return std::nullopt;
}

// A named value of the registers or the fields.
NamedValue::Held namedOf(const CommandRow& row, std::string_view key, const std::string& name,
                         const Json& value, bool wordsToo) {
    // Whole numbers are tried first, so 5.0 arrives as the integer 5 for registers and fields
    // alike.
    if (const auto whole = wholeOf(value)) {
        return *whole;
    }
    // Only fields also accept fractional numbers and words; registers take integers only.
    if (wordsToo && value.is_number()) {
        return value.get<double>();
    }
    if (wordsToo && value.is_string()) {
        return value.get<std::string>();
    }
    badType(row, std::string(key) + "." + name, wordsToo ? "a word or a number" : "an integer",
            value);
}

// The JSON value of parameter `key` as the Value its kind is handed over as.
Value valueOf(const CommandRow& row, std::string_view key, const ValueType& type,
              const Json& value) {
    switch (type.kind) {
        case ValueKind::Count:
        // Whole numbers go through wholeOf, so 3.0 is accepted and 3.5 is refused.
        case ValueKind::NumberChoice:
            if (const auto whole = wholeOf(value)) {
                return *whole;
            }
            badType(row, key, "an integer", value);
        case ValueKind::Number:
        case ValueKind::Duration:
            // Any JSON number is accepted here, integers included.
            if (value.is_number()) {
                return value.get<double>();
            }
            badType(row, key, "a number", value);
        case ValueKind::Choice:
        case ValueKind::ReadFile:
        case ValueKind::WriteFile:
        case ValueKind::Folder:
            if (value.is_string()) {
                return value.get<std::string>();
            }
            badType(row, key, "a string", value);
        case ValueKind::Flag:
            if (value.is_boolean()) {
                return value.get<bool>();
            }
            badType(row, key, "true or false", value);
        case ValueKind::CountList:
        case ValueKind::NumberList: {
            // Count lists are still stored as doubles: [2, 4] gives 2.0 and 4.0.
            const bool whole = type.kind == ValueKind::CountList;
            std::vector<double> list;
            if (value.is_array()) {
                for (const Json& item : value) {
                    // One bad item empties the list, so a mixed array is refused whole. An empty
                    // array ends empty too, so [1, "x"] and [] both throw.
                    if (!item.is_number() || (whole && !wholeOf(item))) {
                        list.clear();
                        break;
                    }
                    list.push_back(item.get<double>());
                }
            }
            if (list.empty()) {
                badType(row, key, whole ? "an array of integers" : "an array of numbers", value);
            }
            return list;
        }
        case ValueKind::Registers:
        case ValueKind::Fields: {
            const bool fields = type.kind == ValueKind::Fields;
            if (!value.is_object()) {
                badType(row, key, fields ? "an object of fields" : "an object of registers", value);
            }
            std::vector<NamedValue> list;
            // Every member becomes a NamedValue in the object's iteration order, and the names
            // themselves are not checked against the registers or fields here.
            for (const auto& [name, held] : value.items()) {
                list.push_back({name, namedOf(row, key, name, held, fields)});
            }
            return list;
        }
    }
    return {};
}

}  // namespace

std::string toolName(const CommandRow& row) {
    std::string name(row.name);
    // "profile save" becomes "profile_save", and rowOfTool relies on this same mapping to find the
    // row again.
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

const CommandRow* rowOfTool(std::string_view name) {
    // A linear search through the command table, comparing each row's tool name, so the first
    // matching row wins. It returns nullptr when no row matches.
    for (const CommandRow& row : commandTable()) {
        if (toolName(row) == name) {
            return &row;
        }
    }
    return nullptr;
}

Json toolOf(const CommandRow& row) {
    // readOnlyHint and destructiveHint are always opposite, both taken from changesBoard.
    return {{"name", toolName(row)},
            {"title", titleOf(row)},
            {"description", row.summary},
            {"inputSchema", inputSchema(row)},
            {"annotations",
             {{"title", titleOf(row)},
              {"readOnlyHint", !row.changesBoard},
              {"destructiveHint", row.changesBoard},
              {"openWorldHint", false}}}};
}

Json toolList(bool allowWrites) {
    Json tools = Json::array();
    for (const CommandRow& row : commandTable()) {
        // Board-changing rows are listed only when allowWrites is set.
        if (allowWrites || !row.changesBoard) {
            tools.push_back(toolOf(row));
        }
    }
    return tools;
}

CommandOptions readArguments(const CommandRow& row, const Json& arguments) {
    // Missing or null arguments count as an empty object; any other non-object is a BadArguments.
    if (!arguments.is_null() && !arguments.is_object()) {
        throw BadArguments{"the arguments of " + toolName(row) + " are an object, not " +
                           arguments.dump()};
    }
    const Json given = arguments.is_null() ? Json::object() : arguments;
    // Every key is checked before any value is read, so an unknown key is reported even when
    // another value is also wrong.
    for (const auto& [key, value] : given.items()) {
        const bool known = optionKeyed(row, key) || (row.argument && row.argument->key == key);
        if (!known) {
            throw BadArguments{"unknown parameter '" + key + "' of " + toolName(row)};
        }
    }
    KeyedOptions options(row);
    // The argument first: whether an option applies may depend on it (a
    // count does not apply to analyze with a file).
    if (row.argument) {
        const std::string key(row.argument->key);
        if (given.contains(key)) {
            const Json& value = given.at(key);
            // The raw JSON also goes along as text for messages: a string as it stands, anything
            // else as its dump.
            options.setArgument(valueOf(row, key, *row.argument->type, value), shownOf(value));
        } else if (row.argument->needed) {
            // A missing needed argument is a Refusal, which the server returns as a failed tool
            // result rather than a JSON-RPC invalid-params error.
            throw Refusal(toolName(row) + " needs " + key);
        }
    }
    // Options are set in the row's order, not the order of the request, and options left out are
    // not set here.
    for (const OptionUse& use : row.options) {
        const std::string key = use.key();
        if (given.contains(key)) {
            const Json& value = given.at(key);
            options.set(key, valueOf(row, key, *use.type, value), shownOf(value));
        }
    }
    return options.checked();
}

}  // namespace orv::mcp
