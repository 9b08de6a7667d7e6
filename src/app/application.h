// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QApplication;
class QCoreApplication;

namespace orv::app {

// What the command line asks for.
struct AppOptions {
    std::vector<std::string> ports;  // --port NAME: the only ports tried, in order
    bool simulate = false;           // --simulate: serve a simulated EVM and try it next
    // --seed: the simulated EVM's noise seed (--simulate, or the Device
    // menu's Simulated EVM); none: one from the system's entropy.
    std::optional<std::uint32_t> seed;
};

// Parses the command line; exits the process for --help and for errors.
AppOptions parseCommandLine(QCoreApplication& application);

// Starts the tool: the session of the command line's options, its main
// window run modally; returns when it has closed.
class COrvellinApp {
public:
    int InitInstance(QApplication& application);
};

}  // namespace orv::app
