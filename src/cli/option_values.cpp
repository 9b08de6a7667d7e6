// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/option_values.h"

#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "cli/synopsis.h"
#include "commands/global_values.h"
#include "numbers/parse.h"

namespace orv::cli {

namespace {

// The longest --for, in milliseconds: far beyond any run, well within the
// doubles that hold whole milliseconds exactly.
constexpr double kLongestDurationMs = 1e15;

// The items of a comma-separated list, each one there: "1,8,64".
std::vector<std::string_view> listItems(std::string_view text, std::string_view name,
                                        std::string_view example) {
    std::vector<std::string_view> items;
    for (std::string_view rest = text;;) {
        const std::size_t comma = rest.find(',');
        items.push_back(rest.substr(0, comma));
        if (items.back().empty()) {
            throw Refusal("bad " + std::string(name) + " '" + std::string(text) +
                          "' (a list such as " + std::string(example) + ")");
        }
        if (comma == std::string_view::npos) {
            return items;
        }
        rest.remove_prefix(comma + 1);
    }
}

// --for's time: "90s", "30m", "1.5h", "2d", a bare number seconds; nothing
// when it is no number.
Value seconds(std::string_view text) {
    constexpr std::pair<char, double> kUnits[] = {
        {'s', 1.0}, {'m', 60.0}, {'h', 3600.0}, {'d', 86400.0}};
    double secondsPerUnit = 1.0;
    for (const auto& [unit, unitSeconds] : kUnits) {
        if (text.ends_with(unit)) {
            text.remove_suffix(1);
            secondsPerUnit = unitSeconds;
            break;
        }
    }
    if (const auto value = numbers::finiteNumber(text)) {
        return *value * secondsPerUnit;
    }
    return {};
}

// A value typed on the command line, read as its type's kind, before the
// type's check: what cannot be read as that kind at all is std::monostate,
// which the check refuses in its own words.
Value readText(const ValueType& type, const std::string& text, std::string_view option) {
    switch (type.kind) {
        case ValueKind::Count:
        case ValueKind::NumberChoice:
            if (const auto whole =
                    numbers::digitsValue(text, std::numeric_limits<std::int64_t>::max())) {
                return *whole;
            }
            return {};
        case ValueKind::Number:
            if (numbers::beyondDoubles(text)) {
                return std::numeric_limits<double>::infinity();
            }
            if (const auto real = numbers::finiteNumber(text)) {
                return *real;
            }
            return {};
        case ValueKind::Duration:
            return seconds(text);
        case ValueKind::CountList:
        case ValueKind::NumberList: {
            const bool whole = type.kind == ValueKind::CountList;
            std::vector<double> list;
            for (const std::string_view item :
                 listItems(text, option, whole ? "1,8,64" : "10,100,1000")) {
                std::optional<double> number = numbers::finiteNumber(item);
                if (whole) {
                    const auto digits = numbers::digitsValue(item, std::numeric_limits<int>::max());
                    number =
                        digits ? std::optional<double>(static_cast<double>(*digits)) : std::nullopt;
                }
                if (!number) {
                    return {};
                }
                list.push_back(static_cast<double>(*number));
            }
            return list;
        }
        case ValueKind::Flag:
            return true;
        case ValueKind::Registers:
        case ValueKind::Fields:
            return {};
        case ValueKind::Choice:
        case ValueKind::ReadFile:
        case ValueKind::WriteFile:
        case ValueKind::Folder:
            break;
    }
    return text;
}

// NAME=VALUE words as named values, each value as typed; a word without its
// '=' is refused after the words before it have been checked, so that the
// first fault of the line is the one named.
void readNamedValues(const CommandRow& row, std::span<const std::string> words,
                     CommandOptions& options) {
    std::vector<NamedValue> named;
    const std::string form =
        row.argument->type->kind == ValueKind::Registers ? "NAME=HEX" : "FIELD=VALUE";
    for (const std::string& word : words) {
        const std::size_t equals = word.find('=');
        if (equals == std::string::npos) {
            if (!named.empty()) {
                row.argument->type->check(row.name, named, {});
            }
            throw Refusal(std::string(row.name) + " takes " + form + ": '" + word + "'");
        }
        const std::string value = word.substr(equals + 1);
        const auto byte = row.argument->type->kind == ValueKind::Registers ? numbers::hexByte(value)
                                                                           : std::nullopt;
        named.push_back({word.substr(0, equals),
                         byte ? NamedValue::Held{std::int64_t{*byte}} : NamedValue::Held{value}});
    }
    setChecked(row, options, named, {});
}

}  // namespace

std::uint32_t noiseSeed(const std::string& text) {
    const auto seed = numbers::digitsValue(text, std::numeric_limits<std::int64_t>::max());
    return commands::noiseSeed(seed ? Value(*seed) : Value(), text);
}

std::chrono::milliseconds busyWaitLimit(const std::string& text) {
    const auto seconds = numbers::finiteNumber(text);
    if (!seconds || *seconds < 0.0 || *seconds * 1000.0 > kLongestDurationMs) {
        throw Refusal("bad --busy-wait '" + text + "' (seconds from 0, such as 60 or 2.5)");
    }
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(*seconds * 1000.0)));
}

void readOption(const OptionUse& use, CommandOptions& options, const std::string& text) {
    setChecked(use, options, readText(*use.type, text, use.name->shown()), text);
}

void readArguments(const CommandRow& row, std::span<const std::string> words,
                   CommandOptions& options) {
    if (!row.argument) {
        if (!words.empty()) {
            throw Refusal(std::string(row.firstWord()) + " takes no arguments");
        }
        return;
    }
    switch (row.argument->type->kind) {
        case ValueKind::Registers:
        case ValueKind::Fields:
            readNamedValues(row, words, options);
            return;
        case ValueKind::Choice:
            if (words.size() != 1) {
                throw Refusal(std::string(row.name) + " takes one of " +
                              choiceList(row.argument->type->words));
            }
            break;
        default:
            if (!row.argument->needed && words.size() > 1) {
                throw Refusal(std::string(row.name) + " takes at most one file");
            }
            if (row.argument->needed && words.size() != 1) {
                throw familyRefusal(row.firstWord());
            }
            if (words.empty()) {
                return;
            }
            break;
    }
    setChecked(row, options, words[0], words[0]);
}

}  // namespace orv::cli
