// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace orv::commands {

// Why a request is refused: one line for the user, thrown by the checks of
// values and of options together. Every face shows it as it is (the
// command line after "orvellin-cli: ", Python as a ValueError, MCP as the
// tool's error), so all of them refuse in the same words.
struct Refusal {
    // A constructor rather than parenthesised aggregate initialisation, which
    // not every C++20 compiler takes yet.
    Refusal(std::string why) : text(std::move(why)) {}
    std::string text;
};

// A value as a face hands it over, before it is checked: a flag, a whole
// number, a real number, a text, a list of numbers, or named values (a
// register and its byte, a field and its setting). `std::monostate` stands
// for something the face could not read as the kind due at all ("abc" for a
// count): its check refuses it in that kind's words.
struct NamedValue {
    using Held = std::variant<std::int64_t, double, std::string>;
    std::string name;
    Held value;
};
using Value = std::variant<std::monostate, bool, std::int64_t, double, std::string,
                           std::vector<double>, std::vector<NamedValue>>;

// What a value is, which every face reads its own way: the command line from
// a word, Python from its objects, MCP from JSON (and as a JSON Schema).
enum class ValueKind {
    Count,         // a whole number from `least` to `most`
    Number,        // a real number over `least`, in `unit`
    Choice,        // one of `words`
    NumberChoice,  // one of `numbers`
    Duration,      // a time in seconds, over 0
    CountList,     // whole numbers, each then checked against the plan
    NumberList,    // real numbers, each then checked against the plan
    ReadFile,      // a file to read
    WriteFile,     // a file to write (`words`: the extensions taken, if any)
    Folder,        // a folder to write into, made if missing
    Flag,          // given or not
    Registers,     // register names, each with a byte
    Fields,        // field names, each with one of its settings
};

// A value's type: its kind, its range or its words, and the check that turns
// what a face hands over into what the command takes.
struct ValueType {
    ValueKind kind = ValueKind::Flag;
    double least = 0.0;
    double most = 0.0;
    std::string_view unit = {};
    std::span<const std::string_view> words = {};
    std::span<const std::int64_t> numbers = {};
    // Checks `given`, which the face shows as `shown` (the word typed, or the
    // Python or JSON value written out), for the option the user knows as
    // `option` ("-n", "--vref", "write"): the value the command takes, or a
    // Refusal in the command line's words ("bad -n '0' (a count from 1 to
    // 65535)").
    Value (*check)(std::string_view option, const Value& given, std::string_view shown) = nullptr;
};

// "self, self-offset, self-gain": the words of a choice as its refusals
// list them ("calibrate takes one of ...").
std::string choiceList(std::span<const std::string_view> words);

}  // namespace orv::commands
