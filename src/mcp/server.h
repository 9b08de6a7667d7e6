// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "commands/environment.h"
#include "commands/options.h"

namespace orv::mcp {

struct McpOptions {
    // Where to find the EVM (--port, --usb, --simulate ...), as for every
    // command; the server answers in JSON whatever --json says.
    commands::GlobalOptions global;
    // --allow-writes: the commands that change the board are offered and
    // run; without it they are neither listed nor run.
    bool allowWrites = false;
    // The folder in which the server makes one of its own ("mcp-" and eight
    // hexadecimal digits), when first needed, for the captures of collect
    // without an output; made if missing. Empty: the system's temporary
    // folder.
    std::string captureFolder;
};

// The protocol revisions spoken, newest first.
inline constexpr const char* kProtocolVersions[] = {"2025-11-25", "2025-06-18", "2025-03-26",
                                                    "2024-11-05"};

// Serves the command table as Model Context Protocol tools: JSON-RPC 2.0,
// one message a line, read from `in` and answered on `out`, which gets
// nothing else; the commands' messages and the server's own notes go to
// `log`. Every call runs on one session, which holds the port and the
// simulated EVM from the first call to the end.
//
// `in` is read on a thread of its own, so that a cancellation reaches the
// call it names while that runs: the environment's stop then holds for it
// (the block in flight is waited out, what the command changed is written
// back) and it gets no answer. Requests that come meanwhile are answered in
// order after it. A call with a progress token is told how its collections
// go (notifications/progress). The end of `in` is the client gone: the call
// running is stopped, every later one finds the stop too, and the server
// ends once the lines read are answered. A stop of `environment` (a signal)
// stops the call running and ends the server after it.
//
// Returns 0 at the end of `in`, or a stop's exit code.
int serveMcp(const McpOptions& options, commands::Environment& environment, std::istream& in,
             std::ostream& out, std::ostream& log);

}  // namespace orv::mcp
