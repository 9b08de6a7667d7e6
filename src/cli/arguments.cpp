// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/arguments.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>

#include "cli/option_values.h"
#include "cli/synopsis.h"

namespace orv::cli {

namespace {

bool isHelp(std::string_view arg) {
    return arg == "--help" || arg == "-h";
}

bool named(const OptionName& option, std::string_view name) {
    return name == option.longName || (!option.shortName.empty() && name == option.shortName);
}

// The option of some command called `name`: the first row's that has it;
// every row that takes an option shares its names.
const OptionName* commandOptionNamed(std::string_view name) {
    for (const CommandRow& row : commandTable()) {
        for (const OptionUse& use : row.options) {
            if (named(*use.name, name)) {
                return use.name;
            }
        }
    }
    return nullptr;
}

// What the scan of the arguments found, before any is checked against
// the command.
struct Scanned {
    std::vector<std::string> words;  // the command and its arguments
    std::vector<std::pair<const OptionName*, std::string>> options;
};

// With `faceOwn`, the options that are not global and the words after the
// first go there as they stand, for a face that reads its own.
Scanned scan(const std::vector<std::string>& args, GlobalOptions& global,
             std::vector<std::string>* faceOwn = nullptr) {
    Scanned scanned;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            // A face's word first, then its own, in the line's order.
            (faceOwn && !scanned.words.empty() ? *faceOwn : scanned.words).push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
        const std::string name = arg.substr(0, equals);
        const std::optional<std::string> attached =
            equals == std::string::npos ? std::nullopt : std::optional(arg.substr(equals + 1));
        const auto value = [&](const OptionName& option) -> std::string {
            if (!option.takesValue) {
                if (attached) {
                    throw Refusal(name + " takes no value");
                }
                return {};
            }
            if (attached) {
                return *attached;
            }
            if (i + 1 >= args.size()) {
                throw Refusal(name + " needs a value");
            }
            return args[++i];
        };
        bool known = false;
        for (const GlobalOptionRow& option : globalOptionTable()) {
            if (named(option.name, name)) {
                option.apply(global, value(option.name));
                known = true;
                break;
            }
        }
        if (known) {
            continue;
        }
        if (faceOwn) {
            faceOwn->push_back(arg);
            continue;
        }
        const OptionName* option = commandOptionNamed(name);
        if (!option) {
            throw Refusal("unknown option '" + arg + "'");
        }
        scanned.options.emplace_back(option, value(*option));
    }
    return scanned;
}

// "a, b, c": the commands as a refusal lists them: those of one word, then
// the first words of the families.
std::string commandChoices() {
    std::string text;
    std::vector<std::string_view> families;
    for (const CommandRow& row : commandTable()) {
        if (row.firstWord() != row.name) {
            if (std::find(families.begin(), families.end(), row.firstWord()) == families.end()) {
                families.push_back(row.firstWord());
            }
            continue;
        }
        text += (text.empty() ? "" : ", ") + std::string(row.name);
    }
    for (const std::string_view family : families) {
        text += ", " + std::string(family);
    }
    return "the commands are " + text + " (try --help)";
}

// The row the words name, its arguments read into `options`.
const CommandRow& parseCommand(const std::vector<std::string>& words, CommandOptions& options) {
    if (words.empty()) {
        throw Refusal("no command given: " + commandChoices());
    }
    const std::string& first = words[0];
    for (const CommandRow& row : commandTable()) {
        if (row.firstWord() != first) {
            continue;
        }
        std::size_t nameWords = 1;
        if (row.firstWord() != row.name) {
            const std::string_view second = row.name.substr(first.size() + 1);
            if (words.size() < 2 || words[1] != second) {
                continue;
            }
            nameWords = 2;
        }
        options = row.runner.start();
        readArguments(row, std::span(words).subspan(nameWords), options);
        return row;
    }
    for (const CommandRow& row : commandTable()) {
        if (row.firstWord() == first) {
            throw familyRefusal(first);
        }
    }
    throw Refusal("unknown command '" + first + "': " + commandChoices());
}

const OptionUse* useOf(const CommandRow& row, const OptionName* option) {
    for (const OptionUse& use : row.options) {
        if (use.name == option) {
            return &use;
        }
    }
    return nullptr;
}

}  // namespace

bool asksForJson(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--") {
            break;
        }
        if (arg == "--json") {
            return true;
        }
    }
    return false;
}

namespace {

// --help or --version, which win over anything else on the line.
std::optional<std::string_view> helpOrVersion(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--") {
            break;
        }
        if (isHelp(arg) || arg == "--version") {
            return arg;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<FaceLine> parseFaceLine(const std::vector<std::string>& args, std::string_view face) {
    if (helpOrVersion(args)) {
        return std::nullopt;
    }
    FaceLine line;
    try {
        const Scanned scanned = scan(args, line.global, &line.own);
        if (scanned.words.empty() || scanned.words[0] != face) {
            return std::nullopt;
        }
    } catch (const Refusal& refusal) {
        if (std::find(args.begin(), args.end(), face) == args.end()) {
            return std::nullopt;
        }
        line.error = refusal.text;
    }
    return line;
}

ParsedCommandLine parseArguments(const std::vector<std::string>& args) {
    CliOptions options;
    if (const auto asked = helpOrVersion(args)) {
        (*asked == "--version" ? options.version : options.help) = true;
        return {options, {}};
    }
    try {
        const Scanned scanned = scan(args, options.global);
        const CommandRow& row = parseCommand(scanned.words, options.command);
        options.row = &row;
        std::vector<const OptionUse*> seen;
        for (const auto& [option, text] : scanned.options) {
            const OptionUse* use = useOf(row, option);
            // The note says why an option the command takes is refused here
            // ("-n does not apply to analyze with a file"); an option it never
            // takes is refused without one.
            const bool refusedHere = use && use->refused && use->refused(options.command);
            if (!use || refusedHere) {
                throw Refusal(
                    std::string(option->shown()) + " does not apply to " + scanned.words[0] +
                    (refusedHere && !row.refusalNote.empty() ? " " + std::string(row.refusalNote)
                                                             : ""));
            }
            if (std::find(seen.begin(), seen.end(), use) != seen.end()) {
                throw Refusal(std::string(option->shown()) + " is given twice");
            }
            seen.push_back(use);
            readOption(*use, options.command, text);
        }
        checkTogether(row, seen, options.command);
    } catch (const Refusal& refusal) {
        return {std::nullopt, refusal.text};
    }
    return {options, {}};
}

}  // namespace orv::cli
