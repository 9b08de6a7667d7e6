// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/options.h"
#include "commands/values.h"

namespace orv::commands {

// Where the EVM is looked for and how the simulated one is made, checked as
// every face takes them (the command line's global options, Python's
// open(), the MCP server's own options): each returns the value or throws a
// Refusal in the command line's words.

// A USB adapter as VID:PID or VID:PID:SERIAL, the ids of one to four
// hexadecimal digits, the serial number any text but an empty one: the
// spelling the port lists show (link::usbIdentityText).
UsbIdentity usbIdentity(const std::string& text);

// A port's name: any name but an empty one.
std::string portName(const std::string& text);

// The simulated EVM's noise seed: a whole number from 0 to 4294967295.
std::uint32_t noiseSeed(const Value& given, std::string_view shown);

}  // namespace orv::commands
