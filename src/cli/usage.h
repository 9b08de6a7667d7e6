// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace orv::cli {

// The --help text: the synopsis, every command of the command table with
// its own text, the JSON documents and the exit codes.
std::string usageText();

// The --version line: "orvellin-cli 1.1.0.3".
std::string versionText();

// The help's lines of write and set, written from the register table (from
// column 30 on): the register names `write` takes, and the fields `set`
// takes, as many to a line as fit.
std::vector<std::string> registerWriteHelp();
std::vector<std::string> fieldSettingHelp();

}  // namespace orv::cli
