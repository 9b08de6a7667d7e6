// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_table.h"
#include "commands/options.h"

namespace orv::cli {

using namespace orv::commands;

// The command line, parsed and checked: every value in range, so that a
// command that starts never stops for a bad argument.
struct CliOptions {
    GlobalOptions global;
    bool help = false;
    bool version = false;
    // The command given (command_table.h), and its options, of the struct
    // its row runs with; none with --help or --version.
    const CommandRow* row = nullptr;
    CommandOptions command;
};

// Either the options or what is wrong with the command line, as one line
// for the user (without the program's name).
struct ParsedCommandLine {
    std::optional<CliOptions> options;
    std::string error;
};

// Parses the arguments after the program's name against the command table.
// Options may stand before or after the command; "--name=value" and "--name
// value" are the same, and "--" ends the options. --help and --version need
// no command and win over any error elsewhere on the line. Nothing here
// opens a port or a file.
ParsedCommandLine parseArguments(const std::vector<std::string>& args);

// Whether the arguments ask for JSON, judged before they are parsed, so
// that even a refused command line answers with a JSON document.
bool asksForJson(const std::vector<std::string>& args);

// A line that runs one of the executable's faces beside the commands
// ("mcp"): the global options around the face's word, read as for a
// command, and the face's own words and options after them, which the face
// reads itself ("--allow-writes").
struct FaceLine {
    GlobalOptions global;
    std::vector<std::string> own;
    std::string error;  // a global option refused, as parseArguments says it
};

// The line when its first word, the global options and their values aside,
// is `face`; none otherwise, and none with --help or --version, which
// parseArguments answers.
std::optional<FaceLine> parseFaceLine(const std::vector<std::string>& args, std::string_view face);

}  // namespace orv::cli
