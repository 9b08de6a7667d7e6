// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/simulated_state.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "files/whole_file.h"

namespace orv::commands {

namespace {

// Two lines: what the file is, then the eleven registers from address 00 as
// hexadecimal pairs, "30 01 20 F0 E1 00 00 00 3E 5A 45", as the captures
// record them. Anything else is not this program's file.
constexpr std::string_view kFirstLine = "orvellin simulated EVM registers";
constexpr std::size_t kMostBytes = 4096;

bool absolute(const char* path) {
    return path && *path && files::pathOf(path).is_absolute();
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The registers of the second line, exactly eleven pairs one space apart.
std::optional<converter::RegisterBytes> registersIn(std::string_view line) {
    converter::RegisterBytes registers{};
    if (line.size() != registers.size() * 3 - 1) {
        return std::nullopt;
    }
    for (std::size_t k = 0; k < registers.size(); ++k) {
        const int high = hexDigit(line[3 * k]);
        const int low = hexDigit(line[3 * k + 1]);
        if (high < 0 || low < 0 || (k + 1 < registers.size() && line[3 * k + 2] != ' ')) {
            return std::nullopt;
        }
        registers[k] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return registers;
}

}  // namespace

std::string simulatorStateFolder(const char* (*variable)(const char* name)) {
#ifdef _WIN32
    const char* local = variable("LOCALAPPDATA");
    return absolute(local) ? std::string(local) + "\\orvellin" : std::string();
#else
    if (const char* runtime = variable("XDG_RUNTIME_DIR"); absolute(runtime)) {
        return std::string(runtime) + "/orvellin";
    }
    if (const char* cache = variable("XDG_CACHE_HOME"); absolute(cache)) {
        return std::string(cache) + "/orvellin";
    }
    const char* home = variable("HOME");
    return absolute(home) ? std::string(home) + "/.cache/orvellin" : std::string();
#endif
}

std::string simulatorStateFile(const std::string& folder) {
    return folder + "/simulated-evm";
}

KeptRegisters readSimulatorState(const std::string& folder) {
    const std::string path = simulatorStateFile(folder);
    if (folder.empty() || !files::fileExists(path)) {
        return {};
    }
    constexpr std::string_view kStartsAfresh =
        "the simulated EVM starts from its power-on registers: ";
    const files::FileReading reading = files::readWholeFile(path, kMostBytes);
    if (!reading.bytes) {
        return {std::nullopt, std::string(kStartsAfresh) + reading.error};
    }
    const std::string_view text = *reading.bytes;
    const std::size_t firstEnd = text.find('\n');
    const std::size_t secondEnd =
        firstEnd == std::string_view::npos ? firstEnd : text.find('\n', firstEnd + 1);
    if (secondEnd != std::string_view::npos && secondEnd + 1 == text.size() &&
        text.substr(0, firstEnd) == kFirstLine) {
        if (auto registers = registersIn(text.substr(firstEnd + 1, secondEnd - firstEnd - 1))) {
            return {registers, {}};
        }
    }
    return {std::nullopt,
            std::string(kStartsAfresh) + "\"" + path + "\" does not hold the registers it kept"};
}

std::optional<std::string> keepSimulatorState(const std::string& folder,
                                              const converter::RegisterBytes& registers) {
    std::error_code error;
    std::filesystem::create_directories(files::pathOf(folder), error);
    if (error) {
        return files::fileError("Cannot write", simulatorStateFile(folder), error.message());
    }
    std::string text(kFirstLine);
    text += '\n';
    for (std::size_t k = 0; k < registers.size(); ++k) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>(registers[k]));
        text += (k == 0 ? "" : " ") + std::string(pair);
    }
    text += '\n';
    files::WholeFile file(simulatorStateFile(folder));
    if (!file.isOpen() || !file.write(text) || !file.commit()) {
        return file.error();
    }
    return std::nullopt;
}

}  // namespace orv::commands
