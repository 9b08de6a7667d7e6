// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>

namespace orv::cli {

// The parts of orvellin-cli's manual page written from the command table,
// in roff, each ending with a line break: the synopsis line, and the
// COMMANDS section's entries, a tagged paragraph for every command with its
// synopsis as the tag. The build puts them into the page
// (packaging/orvellin-cli.1.in).
std::string manualSynopsis();
std::string manualCommands();

// A synopsis in roff, from its pieces (command_table.h, synopsisPieces):
// the words in capitals, which stand for a value, in italics; the other
// words and '=' in bold; brackets, bars, "..." and blanks in roman. A line
// breaks only between pieces: "[-n COUNT]" is "[\fB\-n\fR\ \fICOUNT\fR]".
std::string roffSynopsis(std::span<const std::string> pieces);

}  // namespace orv::cli
