// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/runner.h"

#include "cli/arguments.h"
#include "cli/synopsis.h"
#include "cli/usage.h"
#include "commands/session.h"
#include "files/whole_file.h"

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

// Standard output once the command's result is on it and flushed: when any
// of it could not be written, the error stream names the system's cause and
// a run that had succeeded exits 4 (one that failed keeps its own code).
int outputWritten(Environment& environment, StreamPrompts& prompts, int exitCode) {
    environment.out.flush();
    if (environment.out.good()) {
        return exitCode;
    }
    const int cause = environment.outError ? environment.outError() : 0;
    prompts.message("Cannot write the standard output: " + files::causeText(cause) + ".", "Error",
                    seams::MessageIcon::Error);
    return exitCode == exit_code::kDone ? exit_code::kFileFailed : exitCode;
}

}  // namespace

int runCommandLine(const std::vector<std::string>& args, Environment& environment) {
    const ParsedCommandLine parsed = parseArguments(args);
    if (!parsed.options) {
        StreamPrompts prompts(environment.err);
        prompts.note(parsed.error);
        if (asksForJson(args)) {
            printJson(environment.out,
                      {{"error", errorJson(exit_code::kBadCommandLine, prompts.shown())}});
        }
        return outputWritten(environment, prompts, exit_code::kBadCommandLine);
    }
    const CliOptions& options = *parsed.options;
    if (options.help || options.version) {
        environment.out << (options.help ? usageText() : versionText());
        StreamPrompts prompts(environment.err);
        return outputWritten(environment, prompts, exit_code::kDone);
    }

    Session session(options.global, environment);
    Outcome outcome = runRow(*options.row, session, options.command);
    if (options.global.json) {
        if (outcome.exitCode != exit_code::kDone) {
            if (!outcome.json.is_object()) {
                outcome.json = Json::object();
            }
            outcome.json["error"] = errorJson(outcome.exitCode, session.prompts().shown());
        }
        printJson(environment.out, outcome.json);
    } else {
        environment.out << outcome.text;
    }
    return outputWritten(environment, session.prompts(), outcome.exitCode);
}

}  // namespace orv::cli
