// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_table.h"
#include "commands/options.h"

namespace orv::cli {

using namespace orv::commands;

// The command line's own rows beside the command table: the global options,
// and the synopses the help, the manual page and the refusals write.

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

}  // namespace orv::cli
