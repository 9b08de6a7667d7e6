// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/remembered_port.h"

#include <filesystem>
#include <system_error>

#include "files/whole_file.h"

namespace orv::commands {

namespace {

// The file's name in the folder; a port name is short, so a larger file is
// not one this program wrote.
constexpr const char* kFileName = "last-port";
constexpr std::size_t kMostBytes = 4096;

std::string fileIn(const std::string& folder) {
    return folder + "/" + kFileName;
}

bool absolute(const char* path) {
    return path && *path && files::pathOf(path).is_absolute();
}

}  // namespace

std::string userConfigFolder(const char* (*variable)(const char* name)) {
#ifdef _WIN32
    const char* appData = variable("APPDATA");
    return absolute(appData) ? std::string(appData) + "\\orvellin" : std::string();
#else
    if (const char* config = variable("XDG_CONFIG_HOME"); absolute(config)) {
        return std::string(config) + "/orvellin";
    }
    const char* home = variable("HOME");
    return absolute(home) ? std::string(home) + "/.config/orvellin" : std::string();
#endif
}

RememberedPort readRememberedPort(const std::string& folder) {
    const std::string path = fileIn(folder);
    if (folder.empty() || !files::fileExists(path)) {
        return {};
    }
    const files::FileReading reading = files::readWholeFile(path, kMostBytes);
    if (!reading.bytes) {
        return {std::nullopt, reading.error};
    }
    std::string name = reading.bytes->substr(0, reading.bytes->find_first_of("\r\n"));
    if (name.empty()) {
        return {};
    }
    return {std::move(name), {}};
}

// A bare name is a device in /dev, as the ports open it; a link is
// followed, so that a pseudo-terminal under another name is one too.
bool isPseudoTerminal(const std::string& name) {
#ifdef _WIN32
    static_cast<void>(name);
    return false;
#else
    constexpr std::string_view kFolder = "/dev/pts/";
    const bool path = name.starts_with('/') || name.starts_with("./") || name.starts_with("../");
    const std::filesystem::path port = files::pathOf(path ? name : "/dev/" + name);
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(port, error);
    return (error ? port : resolved).generic_string().starts_with(kFolder);
#endif
}

std::optional<std::string> rememberPort(const std::string& folder, const std::string& name) {
    std::error_code error;
    std::filesystem::create_directories(files::pathOf(folder), error);
    if (error) {
        return files::fileError("Cannot write", fileIn(folder), error.message());
    }
    files::WholeFile file(fileIn(folder));
    if (!file.isOpen() || !file.write(name + "\n") || !file.commit()) {
        return file.error();
    }
    return std::nullopt;
}

}  // namespace orv::commands
