// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "commands/options.h"
#include "commands/session.h"
#include "commands/stored.h"
#include "commands/values.h"

namespace orv::commands {

// The command table: one row per command, which the parser, the --help
// text, the manual page and the dispatch all read. Adding a command is a
// row in command_table.cpp and the function that runs it (commands.h).

// An option's names. Refusals and synopses call it by its short name when
// it has one: "bad -n '0'", "[-n COUNT]".
struct OptionName {
    std::string_view longName;   // "--count"
    std::string_view shortName;  // "-n", or empty
    bool takesValue = true;

    std::string_view shown() const { return shortName.empty() ? longName : shortName; }
};

// How a command takes an option: shown in brackets and left out at will;
// needed, unbracketed; or one of two that exclude each other, shown as
// "[--blocks K | --for TIME]" (this one and the next).
enum class Need { Optional, Required, OrNext };

// One option of a command: its names, the name of its value in the synopses
// ("COUNT"; empty for a flag), its type, and `set`, which stores a value its
// type's check returned in the command's options.
struct OptionUse {
    const OptionName* name = nullptr;
    std::string_view value = {};
    const ValueType* type = nullptr;
    void (*set)(CommandOptions& options, const Value& value) = nullptr;
    // One line on what it does, for the faces that describe each option on
    // its own (Python's docstrings, MCP's schemas).
    std::string_view help = {};
    Need need = Need::Optional;
    // Required: what the value is, for "log needs -o FILE, the trend it writes".
    std::string_view purpose = {};
    // When the option does not apply after all, given the arguments (analyze
    // -n with a file); null when it always does.
    bool (*refused)(const CommandOptions& options) = nullptr;

    // The name the faces without dashes give it: "count", "no_calibrate".
    std::string key() const;
};

// The arguments of a command, the words after its name on the command line:
// one value of `type` (a file, a calibration, the registers or fields given),
// stored by `set`; `key` names it for the faces that name every value.
struct ArgumentUse {
    std::string_view key = {};
    const ValueType* type = nullptr;
    void (*set)(CommandOptions& options, const Value& value) = nullptr;
    bool needed = true;
    std::string_view help = {};
};

// What runs a command: the options it starts from, and the call of its
// function with them. Made by `runner<function>` below.
struct Runner {
    CommandOptions (*start)() = nullptr;
    Outcome (*run)(Session& session, const CommandOptions& options) = nullptr;
};

struct CommandRow {
    // The name: one word, or two for a family ("profile save"), whose first
    // word alone is refused with the family's forms.
    std::string_view name = {};
    // The arguments as the synopses show them: "NAME=HEX...", "[FILE]",
    // "self|self-offset"; words in capitals stand for a value.
    std::string_view arguments = {};
    // One line on what it does: Python's docstring's first line, MCP's tool
    // description.
    std::string_view summary = {};
    // Whether it changes the board (a register written, a calibration, a
    // power command) rather than only reads it: the faces that gate writes
    // (MCP without --allow-writes) offer only the others.
    bool changesBoard = false;
    // Its arguments' value; null when it takes none.
    const ArgumentUse* argument = nullptr;
    // In the order the synopses show them.
    std::span<const OptionUse> options = {};
    // Said after the refusal of an option this command does not take:
    // "-n does not apply to analyze with a file".
    std::string_view refusalNote = {};
    // A last check of the options together (sweep's plan), throwing a
    // Refusal; null for none.
    void (*check)(const CommandOptions& options) = nullptr;
    // The --help text beside the synopsis, from column 30, after the lines
    // the command line writes from the register table for the registers or
    // fields a command takes. A command without arguments, options or help
    // shares one line with the like commands after it: "standby | wakeup |
    // power-down".
    std::string_view help = {};
    // The manual page's paragraph (roff) under the synopsis.
    std::string_view manual = {};
    Runner runner = {};

    // "profile" of "profile save"; the name itself for one word.
    std::string_view firstWord() const { return name.substr(0, name.find(' ')); }
};

// The rows, in the order the help and the manual page show them.
std::span<const CommandRow> commandTable();

// The row named `name` ("collect", "profile save"), or null.
const CommandRow* commandNamed(std::string_view name);

// The row's option whose key (OptionUse::key) is `key`, or null.
const OptionUse* optionKeyed(const CommandRow& row, std::string_view key);

// The checks of the options together, once each given one is set: a needed
// one missing, two that exclude each other, the row's own check. `given`
// holds the options given, by their uses in the row.
void checkTogether(const CommandRow& row, std::span<const OptionUse* const> given,
                   const CommandOptions& options);

// The value checked by its type and set: a Refusal when its check refuses it.
void setChecked(const OptionUse& use, CommandOptions& options, const Value& given,
                std::string_view shown);
void setChecked(const CommandRow& row, CommandOptions& options, const Value& given,
                std::string_view shown);

// Runs the row with `options` on `session` and keeps --simulate's registers
// for the next run, whatever the outcome. The exit code is the one every
// face reports: no EVM because the one there was busy with a block is 1 (an
// EVM that cannot be used, not one that is absent), because a stop ended
// the wait for it 130; a stop's code is the environment's stopExitCode.
Outcome runRow(const CommandRow& row, Session& session, const CommandOptions& options);

// --- Making rows --------------------------------------------------------------

// `runner<runCollect>`: a command run by `function`, which takes the session
// and its options struct (CollectOptions), or only the session (NoOptions).
template <typename Function>
struct OptionsOfRun {
    using type = NoOptions;
};
template <typename Options>
struct OptionsOfRun<Outcome (*)(Session&, const Options&)> {
    using type = Options;
};

template <auto function>
Outcome runWith(Session& session, const CommandOptions& options) {
    using Options = typename OptionsOfRun<decltype(function)>::type;
    if constexpr (std::is_invocable_v<decltype(function), Session&>) {
        return function(session);
    } else {
        return function(session, std::get<Options>(options));
    }
}

template <auto function>
CommandOptions startOf() {
    return typename OptionsOfRun<decltype(function)>::type{};
}

template <auto function>
inline constexpr Runner runner{&startOf<function>, &runWith<function>};

// `sets<&CollectOptions::count>`: an option's `set` that stores the checked
// value in the member the chain of member pointers names, from the options
// struct of the first one: `sets<&SweepOptions::plan, &SweepPlan::gains>`.
template <typename Member>
struct ClassOf;
template <typename Type, typename Class>
struct ClassOf<Type Class::*> {
    using type = Class;
};

template <auto member, auto... rest>
auto& memberOf(auto& object) {
    if constexpr (sizeof...(rest) == 0) {
        return object.*member;
    } else {
        return memberOf<rest...>(object.*member);
    }
}

template <auto member, auto... rest>
void sets(CommandOptions& options, const Value& value) {
    using Options = typename ClassOf<decltype(member)>::type;
    store(memberOf<member, rest...>(std::get<Options>(options)), value);
}

// A flag's `set` that turns the setting off (--no-calibrate).
template <auto member, auto... rest>
void clears(CommandOptions& options, const Value& value) {
    using Options = typename ClassOf<decltype(member)>::type;
    memberOf<member, rest...>(std::get<Options>(options)) = !std::get<bool>(value);
}

}  // namespace orv::commands
