// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "commands/command_table.h"
#include "commands/register_report.h"

namespace orv::mcp {

using commands::Json;

// The commands as MCP tools: each row of the command table is a tool of the
// same name ("profile save" is "profile_save"), its summary the tool's
// description, its options and argument the properties of its input schema,
// each typed by its ValueType and described by its help.

std::string toolName(const commands::CommandRow& row);

// The row of the tool named `name`, or null.
const commands::CommandRow* rowOfTool(std::string_view name);

// The tool as tools/list gives it: name, title, description, inputSchema
// and annotations (readOnlyHint, destructiveHint for a row that changes the
// board).
Json toolOf(const commands::CommandRow& row);

// The tools offered: with `allowWrites` every row, else those that only
// read the board.
Json toolList(bool allowWrites);

// Arguments whose JSON does not fit the schema: a parameter the tool does
// not have, or a value of the wrong JSON type. The server answers it as a
// JSON-RPC error (invalid params).
struct BadArguments {
    std::string text;
};

// The tool call's `arguments` (an object, or null for none) read into the
// row's options: each value by its kind (a count from a JSON integer, a
// number from any JSON number, a word or a file from a string, a list from
// an array, the registers and fields from an object), then checked by its
// type and set, then all checked together. Throws BadArguments, or a
// commands::Refusal in the command line's words ("bad -n '0' (a count from
// 1 to 65535)").
commands::CommandOptions readArguments(const commands::CommandRow& row, const Json& arguments);

}  // namespace orv::mcp
