// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/density.h"
#include "cli/arguments.h"
#include "cli/command_table.h"
#include "link/frame.h"
#include "link/port_catalog.h"

namespace orv::cli {

// The checks of the command table: each reader takes the text the command
// line gives and returns its value, or throws a Refusal that names the
// option and what it takes ("bad -n '0' (a count from 1 to 65535)").

// --usb: VID:PID or VID:PID:SERIAL, the ids of one to four hexadecimal
// digits, the serial number any text but an empty one.
UsbIdentity usbIdentity(const std::string& text);
// "0451:BC01", or "0451:BC01:SERIAL" with a serial number, as --usb takes
// it: the port lists' own spelling.
using link::usbIdentityText;

// --port: any name but an empty one.
std::string portName(const std::string& text);

// --busy-wait: seconds from 0, a fraction too, rounded up to whole
// milliseconds.
std::chrono::milliseconds busyWaitLimit(const std::string& text);

// --seed: the simulated EVM's noise seed, a whole number from 0 to
// 4294967295.
std::uint32_t noiseSeed(const std::string& text);

// -n of collect, analyze and log: 1 to 65535.
int dataCount(const std::string& text);
// -n of sweep: 2 to 65532, the most results a cell can measure.
int sweepCount(const std::string& text);
// --vref: a positive number whose volts of the largest codes, twice it,
// stay finite.
double referenceVolts(const std::string& text);
// analyze --gain: one of the converter's gains.
int analysisGain(const std::string& text);
// analyze --rate: a positive number.
double analysisRate(const std::string& text);
// sweep --gain and --rate: comma-separated lists of numbers, which the plan
// then checks against the converter's own lists.
std::vector<int> gainList(const std::string& text);
std::vector<double> rateList(const std::string& text);
// collect -o: the block's file by its extension, ".csv" a capture, ".txt"
// the text file with its raw file.
BlockOutput blockOutput(const std::string& text);
// sweep and log -o: any file name but an empty one.
std::string outputFile(const std::string& text);
// --blocks: a count from 1.
std::size_t blockCount(const std::string& text);
// --for: "90s", "30m", "1.5h", "2d", a bare number seconds; rounded up to
// whole milliseconds.
std::chrono::milliseconds duration(const std::string& text);
// --keep-blocks: any folder name but an empty one.
std::string keepFolder(const std::string& text);
// A flag that turns a setting off (--no-calibrate).
bool cleared(const std::string& text);
// A flag that turns a setting on (--psd).
bool raised(const std::string& text);
// analyze --segment: a count of results from 16 to 65535.
std::size_t densitySegment(const std::string& text);
// analyze --window: hann, blackman-harris or flat-top.
analysis::DensityWindow densityWindow(const std::string& text);

// The readers of arguments (command_table.h, ArgumentReader).
// None at all: "reset takes no arguments".
void noArguments(const CommandRow& row, std::span<const std::string> words,
                 CommandOptions& options);
// write: NAME=HEX..., one or more.
void registerWrites(const CommandRow& row, std::span<const std::string> words,
                    CommandOptions& options);
// set: FIELD=VALUE..., one or more.
void fieldSettings(const CommandRow& row, std::span<const std::string> words,
                   CommandOptions& options);
// calibrate: one of the words of the row's arguments ("self|self-offset|...").
void calibration(const CommandRow& row, std::span<const std::string> words,
                 CommandOptions& options);
// analyze: a file, or none.
void optionalFile(const CommandRow& row, std::span<const std::string> words,
                  CommandOptions& options);
// profile save and load: one file.
void profileFile(const CommandRow& row, std::span<const std::string> words,
                 CommandOptions& options);

// analyze with a file, where -n does not apply.
bool analyzesAFile(const CommandOptions& options);
// sweep: whether the plan can run (characterise::planError).
void sweepPlanRuns(const CommandOptions& options);

// The name `calibrate` takes for a calibration command: "self",
// "self-offset", "self-gain", "system-offset", "system-gain".
std::string calibrationName(link::Command calibration);

}  // namespace orv::cli
