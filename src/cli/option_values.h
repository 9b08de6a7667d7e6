// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "commands/command_table.h"
#include "commands/global_values.h"
#include "commands/options.h"
#include "link/port_catalog.h"

namespace orv::cli {

using namespace orv::commands;

// The command line's readers: each takes the text the command line gives
// and hands its value to the check of its type (commands/values.h), or
// throws a Refusal that names the option and what it takes ("bad -n '0' (a
// count from 1 to 65535)").

// --busy-wait: seconds from 0, a fraction too, rounded up to whole
// milliseconds.
std::chrono::milliseconds busyWaitLimit(const std::string& text);

// --seed: the simulated EVM's noise seed, a whole number from 0 to
// 4294967295.
std::uint32_t noiseSeed(const std::string& text);

// An option of a command as the command line gives it: a count from its
// digits, a number in decimal, a time as "90s", "30m", "1.5h", "2d" (a
// number alone seconds), a list comma-separated ("1,8,64"), a word or a
// file as it stands; checked by the option's type and set in `options`.
void readOption(const OptionUse& use, CommandOptions& options, const std::string& text);

// The words after the command's name: none; NAME=HEX... of write and
// FIELD=VALUE... of set (the value as typed, hexadecimal for a register);
// one of the calibrations; a file (analyze's may be left out).
void readArguments(const CommandRow& row, std::span<const std::string> words,
                   CommandOptions& options);

}  // namespace orv::cli
