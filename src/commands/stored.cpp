// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/stored.h"

#include "commands/value_types.h"
#include "commands/words.h"
#include "files/whole_file.h"

using namespace orv::converter;

namespace orv::commands {

namespace {

// The calibration commands, in the order of kCalibration's words.
constexpr link::Command kCalibrationCommands[] = {
    link::Command::SelfCal, link::Command::SelfOffsetCal, link::Command::SelfGainCal,
    link::Command::SysOffsetCal, link::Command::SysGainCal};

std::optional<OutputKind> blockKind(const std::string& path) {
    const std::size_t separator = path.find_last_of(std::string("/") + files::pathSeparator());
    const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    const std::size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && dot >= nameStart) {
        const std::string_view extension = std::string_view(path).substr(dot);
        if (sameWord(extension, ".csv")) {
            return OutputKind::Capture;
        }
        if (sameWord(extension, ".txt")) {
            return OutputKind::TextPair;
        }
    }
    return std::nullopt;
}

}  // namespace

void store(bool& member, const Value& value) {
    member = std::get<bool>(value);
}

void store(int& member, const Value& value) {
    member = static_cast<int>(std::get<std::int64_t>(value));
}

void store(std::size_t& member, const Value& value) {
    member = static_cast<std::size_t>(std::get<std::int64_t>(value));
}

void store(double& member, const Value& value) {
    member = std::get<double>(value);
}

void store(std::string& member, const Value& value) {
    member = std::get<std::string>(value);
}

void store(std::chrono::milliseconds& member, const Value& value) {
    member = std::chrono::milliseconds(std::get<std::int64_t>(value));
}

void store(std::vector<int>& member, const Value& value) {
    member.clear();
    for (const double item : std::get<std::vector<double>>(value)) {
        member.push_back(static_cast<int>(item));
    }
}

void store(std::vector<double>& member, const Value& value) {
    member = std::get<std::vector<double>>(value);
}

void store(analysis::DensityWindow& member, const Value& value) {
    member = *analysis::densityWindowNamed(std::get<std::string>(value));
}

void store(BlockOutput& member, const Value& value) {
    member = blockOutputOf(std::get<std::string>(value));
}

void store(link::Command& member, const Value& value) {
    const auto words = kCalibration.words;
    const std::string& word = std::get<std::string>(value);
    for (std::size_t i = 0; i < words.size() && i < std::size(kCalibrationCommands); ++i) {
        if (words[i] == word) {
            member = kCalibrationCommands[i];
        }
    }
}

void store(std::vector<RegisterWrite>& member, const Value& value) {
    for (const NamedValue& named : std::get<std::vector<NamedValue>>(value)) {
        member.push_back({*registerAddress(named.name),
                          static_cast<std::uint8_t>(std::get<std::int64_t>(named.value))});
    }
}

void store(FieldSettings& member, const Value& value) {
    // The check has read every word already, into settings of its own.
    for (const NamedValue& named : std::get<std::vector<NamedValue>>(value)) {
        setField(named.name, std::get<std::string>(named.value), member);
    }
}

bool blockOutputKnown(const std::string& path) {
    return blockKind(path).has_value();
}

BlockOutput blockOutputOf(const std::string& path) {
    return {blockKind(path).value_or(OutputKind::Stdout), path};
}

std::string calibrationName(link::Command calibration) {
    for (std::size_t i = 0; i < std::size(kCalibrationCommands); ++i) {
        if (kCalibrationCommands[i] == calibration) {
            return std::string(kCalibration.words[i]);
        }
    }
    return {};
}

}  // namespace orv::commands
