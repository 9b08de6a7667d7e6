// SPDX-License-Identifier: GPL-3.0-or-later
// Prints a part of orvellin-cli's manual page, written from its command
// table, for the build to put into the page (cmake/CliManualPage.cmake):
//   orvellin-cli-manual synopsis   the synopsis line
//   orvellin-cli-manual commands   the COMMANDS section's entries
#include <cstdio>
#include <iostream>
#include <string_view>

#include "cli/manual.h"

int main(int argc, char** argv) {
    const std::string_view part = argc == 2 ? argv[1] : "";
    if (part == "synopsis") {
        std::cout << orv::cli::manualSynopsis();
    } else if (part == "commands") {
        std::cout << orv::cli::manualCommands();
    } else {
        std::fprintf(stderr, "usage: orvellin-cli-manual synopsis|commands\n");
        return 2;
    }
    return std::cout.flush() ? 0 : 1;
}
