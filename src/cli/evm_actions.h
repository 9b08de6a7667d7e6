// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <span>
#include <string>

#include "characterise/noise_table.h"
#include "cli/session.h"
#include "converter/register_io.h"
#include "converter/registers.h"
#include "link/frame.h"

namespace orv::cli {

// What the commands do on the EVM once it is found, each step in one place
// for the commands (commands_*.cpp) and for the Python module, which finds
// the EVM once and then runs many of them on it. Messages go to the
// session's prompts, as the commands give them.

// Sends `writes` in order, stopping at the first the EVM does not confirm
// (its message: "Write register 02 fail !"), then reads all eleven back
// into `image`. False after the message of what failed.
bool writeAndReadBack(Session& session, std::span<const converter::RegisterWrite> writes,
                      converter::RegisterImage& image);

// The calibration `calibration` (one of the five of `calibrate`), then the
// wait until the converter is done with it at its data rate (read first,
// DRATE; the slowest rate when unread), so that a collection right after it
// finds the converter free and its first result within the read time-out.
// The self calibration's reply is examined as well ("Self calibration
// failed !"). False after the message of what failed.
bool calibrateAndWait(Session& session, link::Command calibration);

// The power commands by the names the command line gives them: "standby",
// "wakeup", "power-down"; empty for any other command.
std::string powerCommandName(link::Command command);

// Standby, wakeup or power-down: true when the EVM confirmed it; otherwise
// false after its message, or "the EVM did not confirm standby" when the
// command's own sender said nothing.
bool sendPowerCommand(Session& session, link::Command command);

// The port the EVM answered on (`port`, the link's number) with its USB
// identity, which a long run finds it again by: asked of the system's list
// when the scan did not list it (a port named with --port, or the one
// remembered). The session follows it from then on (Session::followBoard).
link::PortInfo boardOn(Session& session, int port);

// A sweep's cells as `sweep --json` gives them: {"cells": [...]}, each keyed
// as the CSV's columns; a cell over range has no resolutions (null).
Json sweepCellsJson(std::span<const characterise::NoiseCell> cells);

}  // namespace orv::cli
