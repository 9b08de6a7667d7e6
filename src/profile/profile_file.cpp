// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/profile_file.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "files/file_text.h"
#include "files/whole_file.h"

using namespace orv::files;

namespace orv::profile {

namespace fs = std::filesystem;

namespace {

// What is at `path` when it is neither a regular file nor a folder, which
// opening could wait on (a FIFO without a writer) or read for ever (a
// device); nothing otherwise.
std::optional<std::string_view> notAFile(const fs::path& path) {
    std::error_code error;
    switch (fs::status(path, error).type()) {
        case fs::file_type::fifo:
            return "a FIFO";
        case fs::file_type::socket:
            return "a socket";
        case fs::file_type::block:
        case fs::file_type::character:
            return "a device";
        default:
            return std::nullopt;
    }
}

}  // namespace

FileReading readProfileFile(const std::string& path) {
    if (const std::optional<std::string_view> what = notAFile(pathOf(path))) {
        return {std::nullopt,
                fileError("Cannot read", path, "it is " + std::string(*what) + ", not a file")};
    }
    return readWholeFile(path, kMaxProfileBytes);
}

ProfileSaving saveProfileFile(const std::string& path, const ProfileRegisters& registers) {
    // The existing file's other content is kept: it must be read whole.
    std::string existing;
    std::error_code error;
    if (fs::exists(pathOf(path), error)) {
        FileReading read = readProfileFile(path);
        if (!read.bytes) {
            return {std::move(read.error)};
        }
        if (files::text::isUtf16(*read.bytes)) {
            return {fileError("Cannot write", path, std::string(files::text::kUtf16Refusal))};
        }
        existing = std::move(*read.bytes);
    }
    WholeFile file(path);
    if (!file.write(writeProfile(existing, registers)) || !file.commit()) {
        return {file.error()};
    }
    return {};
}

}  // namespace orv::profile
