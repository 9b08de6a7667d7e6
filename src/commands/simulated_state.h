// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "converter/registers.h"

namespace orv::commands {

// Where --simulate keeps its simulated EVM's registers between runs, as a
// board keeps them while it is powered: "$XDG_RUNTIME_DIR/orvellin" (gone at
// logout, as a board's settings go when it is switched off) when that
// variable is set and absolute, else the cache folder,
// "$XDG_CACHE_HOME/orvellin" when absolute, else "<home>/.cache/orvellin";
// on Windows "%LOCALAPPDATA%\orvellin". Empty when the environment names no
// such place. `variable` reads the environment.
std::string simulatorStateFolder(const char* (*variable)(const char* name));

// The file in `folder` that holds them: "simulated-evm".
std::string simulatorStateFile(const std::string& folder);

// The registers kept in `folder`, read leniently: none when nothing is kept
// there, and none with the reason (`problem`) when the file is not one this
// program wrote (broken, cut short, foreign, unreadable), so that the
// simulated EVM then starts from its power-on values.
struct KeptRegisters {
    std::optional<converter::RegisterBytes> registers;
    std::string problem;  // empty when the file was fine or missing
};
KeptRegisters readSimulatorState(const std::string& folder);

// Keeps `registers` in `folder`, made when missing, the file replaced whole
// or left as it was: nothing, or why it could not be written.
std::optional<std::string> keepSimulatorState(const std::string& folder,
                                              const converter::RegisterBytes& registers);

}  // namespace orv::commands
