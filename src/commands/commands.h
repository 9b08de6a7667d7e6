// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/session.h"

namespace orv::commands {

// The commands, one function each, run by their rows of the command table
// (command_table.h) with the session and, for a command that takes options
// or arguments, its options struct. Each sends the frames the window sends
// for the same action, through the same functions and with the same
// messages; their JSON documents are listed in the usage text (usage.cpp).

// Every candidate port and whether the EVM answers there; each EVM found is
// reset, as a detection resets it (commands_device.cpp).
Outcome runScan(Session& session);
// The detection: the first port whose EVM answers, reset.
Outcome runReset(Session& session);
Outcome runCalibrate(Session& session, const CalibrateOptions& options);
// The power commands.
Outcome runStandby(Session& session);
Outcome runWakeup(Session& session);
Outcome runPowerDown(Session& session);

// The registers (commands_registers.cpp).
Outcome runRegs(Session& session);
Outcome runWrite(Session& session, const WriteOptions& options);
Outcome runSet(Session& session, const SetOptions& options);
Outcome runProfileSave(Session& session, const ProfileOptions& options);
Outcome runProfileLoad(Session& session, const ProfileOptions& options);

// A block of results (commands_block.cpp).
Outcome runCollect(Session& session, const CollectOptions& options);
Outcome runAnalyze(Session& session, const AnalyzeOptions& options);

// Characterisation (commands_characterise.cpp): the noise table over gains
// and data rates, and a long run of blocks into a trend file. Both keep
// what they measured when they end early.
Outcome runSweep(Session& session, const SweepOptions& options);
Outcome runLog(Session& session, const LogOptions& options);

}  // namespace orv::commands
