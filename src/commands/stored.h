// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "analysis/density.h"
#include "commands/fields.h"
#include "commands/options.h"
#include "commands/values.h"
#include "converter/register_io.h"
#include "link/frame.h"

namespace orv::commands {

// A value its type's check returned (values.h), stored in the member of a
// command's options it sets: what the check returns for each type is what
// the member holds (a count an std::int64_t, a duration its milliseconds, a
// file its name, a choice its word). Used by `sets` (command_table.h).
void store(bool& member, const Value& value);
void store(int& member, const Value& value);
void store(std::size_t& member, const Value& value);
void store(double& member, const Value& value);
void store(std::string& member, const Value& value);
void store(std::chrono::milliseconds& member, const Value& value);
void store(std::vector<int>& member, const Value& value);
void store(std::vector<double>& member, const Value& value);
void store(analysis::DensityWindow& member, const Value& value);
void store(BlockOutput& member, const Value& value);
void store(link::Command& member, const Value& value);
void store(std::vector<converter::RegisterWrite>& member, const Value& value);
void store(FieldSettings& member, const Value& value);

template <typename Type>
void store(std::optional<Type>& member, const Value& value) {
    Type stored{};
    store(stored, value);
    member = stored;
}

// Whether `path` ends in ".csv" or ".txt", without regard to case.
bool blockOutputKnown(const std::string& path);
// collect -o: the block's file by its extension, ".csv" a capture, ".txt"
// the text file with its raw file (the check has taken only these).
BlockOutput blockOutputOf(const std::string& path);

// The word of a calibration command.
std::string calibrationName(link::Command calibration);

}  // namespace orv::commands
