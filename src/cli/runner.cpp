// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/runner.h"

#include "cli/arguments.h"
#include "cli/command_table.h"
#include "cli/session.h"
#include "cli/usage.h"

namespace orv::cli {

namespace {

Json errorJson(int exitCode, const std::vector<std::string>& messages) {
    return {{"exit_code", exitCode}, {"messages", messages}};
}

// Doubles come out as the shortest text that reads back as the same number,
// NaN and infinities (none should arrive) as null. Texts that are not UTF-8
// (a file name from the command line) have their bad bytes replaced rather
// than failing the document.
void printJson(std::ostream& out, const Json& document) {
    out << document.dump(2, ' ', false, Json::error_handler_t::replace) << '\n' << std::flush;
}

}  // namespace

int runCommandLine(const std::vector<std::string>& args, CliEnvironment& environment) {
    const ParsedCommandLine parsed = parseArguments(args);
    if (!parsed.options) {
        StreamPrompts prompts(environment.err);
        prompts.note(parsed.error);
        if (asksForJson(args)) {
            printJson(environment.out,
                      {{"error", errorJson(exit_code::kBadCommandLine, prompts.shown())}});
        }
        return exit_code::kBadCommandLine;
    }
    const CliOptions& options = *parsed.options;
    if (options.help) {
        environment.out << usageText() << std::flush;
        return exit_code::kDone;
    }
    if (options.version) {
        environment.out << versionText() << std::flush;
        return exit_code::kDone;
    }

    Session session(options.global, environment);
    Outcome outcome = options.row->runner.run(session, options.command);
    session.keepSimulator();
    // No EVM answered because the one there was busy with a block: an EVM
    // that cannot be used, not one that is absent; or because Ctrl-C ended
    // the wait for it.
    if (outcome.exitCode == exit_code::kNoEvm && session.evmBusy()) {
        outcome.exitCode = exit_code::kEvmFailed;
    }
    if (outcome.exitCode == exit_code::kNoEvm && session.stoppedWaiting()) {
        outcome.exitCode = exit_code::kInterrupted;
    }
    // A stop ends with the code of the signal that asked for it.
    if (outcome.exitCode == exit_code::kInterrupted && environment.stopExitCode) {
        outcome.exitCode = environment.stopExitCode();
    }
    if (options.global.json) {
        if (outcome.exitCode != exit_code::kDone) {
            if (!outcome.json.is_object()) {
                outcome.json = Json::object();
            }
            outcome.json["error"] = errorJson(outcome.exitCode, session.prompts().shown());
        }
        printJson(environment.out, outcome.json);
    } else {
        environment.out << outcome.text << std::flush;
    }
    return outcome.exitCode;
}

}  // namespace orv::cli
