// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "cli/arguments.h"
#include "cli/session.h"

namespace orv::cli {

// The command table: one row per command, which the parser, the --help
// text, the manual page and the dispatch all read. Adding a command is a
// row in command_table.cpp and the function that runs it (commands.h).

// Why a command line is refused: one line for the user, thrown by the
// readers of arguments and values and caught by parseArguments.
struct Refusal {
    // A constructor rather than parenthesised aggregate initialisation, which
    // not every C++20 compiler takes yet.
    Refusal(std::string why) : text(std::move(why)) {}
    std::string text;
};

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

// One option of a command: its name, the name of its value in the synopses
// ("COUNT"; empty for a flag), and `apply`, which checks the value and sets
// it in the command's options or throws a Refusal.
struct OptionUse {
    const OptionName* name = nullptr;
    std::string_view value = {};
    void (*apply)(CommandOptions& options, const std::string& text) = nullptr;
    Need need = Need::Optional;
    // Required: what the value is, for "log needs -o FILE, the trend it writes".
    std::string_view purpose = {};
    // When the option does not apply after all, given the arguments (analyze
    // -n with a file); null when it always does.
    bool (*refused)(const CommandOptions& options) = nullptr;
};

// What runs a command: the options it starts from, and the call of its
// function with them. Made by `runner<function>` below.
struct Runner {
    CommandOptions (*start)() = nullptr;
    Outcome (*run)(Session& session, const CommandOptions& options) = nullptr;
};

struct CommandRow;

// Reads a command's arguments, the words after its name, into its options,
// or throws a Refusal.
using ArgumentReader = void (*)(const CommandRow& row, std::span<const std::string> words,
                                CommandOptions& options);

struct CommandRow {
    // The name: one word, or two for a family ("profile save"), whose first
    // word alone is refused with the family's forms.
    std::string_view name = {};
    // The arguments as the synopses show them: "NAME=HEX...", "[FILE]",
    // "self|self-offset"; words in capitals stand for a value.
    std::string_view arguments = {};
    ArgumentReader readArguments = nullptr;
    // In the order the synopses show them.
    std::span<const OptionUse> options = {};
    // Said after the refusal of an option this command does not take:
    // "-n does not apply to analyze with a file".
    std::string_view refusalNote = {};
    // A last check of the options together (sweep's plan), throwing a
    // Refusal; null for none.
    void (*check)(const CommandOptions& options) = nullptr;
    // The --help text beside the synopsis, from column 30: the lines of
    // `helpLines` (written from the register table), then those of `help`.
    // A command without arguments, options or help shares one line with the
    // like commands after it: "standby | wakeup | power-down".
    std::vector<std::string> (*helpLines)() = nullptr;
    std::string_view help = {};
    // The manual page's paragraph (roff) under the synopsis.
    std::string_view manual = {};
    Runner runner = {};

    // "profile" of "profile save"; the name itself for one word.
    std::string_view firstWord() const { return name.substr(0, name.find(' ')); }
};

// The rows, in the order the help and the manual page show them.
std::span<const CommandRow> commandTable();

// The options every command takes: --port, --usb, --simulate,
// --simulate-fresh, --busy-wait, --json.
struct GlobalOptionRow {
    OptionName name = {};
    std::string_view value = {};  // empty for a flag
    bool repeats = false;         // "[--port NAME]..."
    void (*apply)(GlobalOptions& options, const std::string& text) = nullptr;
    // The --help text beside "--name VALUE", from column 19, none past
    // column 81; its lines apart by '\n'.
    std::string_view help = {};
};
std::span<const GlobalOptionRow> globalOptionTable();

// "orvellin-cli [--port NAME]... [--usb VID:PID[:SERIAL]] [--simulate]
// [--simulate-fresh] [--busy-wait SECONDS] [--json] COMMAND [ARGUMENTS]",
// in pieces as synopsisPieces below.
std::vector<std::string> programSynopsis();

// A row's synopsis as one text: "collect [-n COUNT] [-o FILE] [--vref V]";
// as pieces, each option (or pair of options) one, so that a layout may
// break the line between them.
std::vector<std::string> synopsisPieces(const CommandRow& row);

// The refusal of a family's first word without one of its second words:
// "profile takes save FILE or load FILE".
Refusal familyRefusal(std::string_view firstWord);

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

// `sets<dataCount, &CollectOptions::count>`: an option's `apply` that reads
// the value with `read` and stores it in the member the chain of member
// pointers names, from the options struct of the first one:
// `sets<gainList, &SweepOptions::plan, &characterise::SweepPlan::gains>`.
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

template <auto read, auto member, auto... rest>
void sets(CommandOptions& options, const std::string& text) {
    using Options = typename ClassOf<decltype(member)>::type;
    memberOf<member, rest...>(std::get<Options>(options)) = read(text);
}

}  // namespace orv::cli
