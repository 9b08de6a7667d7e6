// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Files read whole and written whole or not at all, and how their errors
// read. Paths are UTF-8 with the platform's separators.
namespace orv::files {

// The platform's path separator.
char pathSeparator();

// Whether anything is at `path`.
bool fileExists(const std::string& path);

// A UTF-8 path as the system's, so that Windows opens the file its wide
// name names.
std::filesystem::path pathOf(const std::string& utf8);

// The system's error number as text: "No space left on device"; 0 gives
// "unknown error".
std::string causeText(int error);

// How every file message reads: `what` ("Cannot write") the file "PATH":
// CAUSE. ("Cannot write the file \"/data/run.csv\": No space left on device.")
std::string fileError(const char* what, const std::string& path, const std::string& cause);

// A whole file's bytes, or why they could not be read: `error` names the
// file and the cause. A file of more than `mostBytes` is refused, its
// reading stopped soon after that many bytes.
struct FileReading {
    std::optional<std::string> bytes;
    std::string error;
};
FileReading readWholeFile(const std::string& path, std::size_t mostBytes);

// A file written whole or not at all: the bytes go to a new file beside
// `path` (same folder), renamed over `path` by commit(); until then `path`
// is untouched, and one discarded or destroyed uncommitted leaves nothing
// behind. A symbolic link at `path` is followed to its target; an existing
// file's permissions are kept. error() names the file and the system's cause.
//
// Refused from the start: `path` a folder, an existing file this process may
// not write, a folder that takes no new file. A device or a pipe at `path`
// (/dev/null, /dev/stdout) has no file to replace and is written in place.
// commit() hands the bytes to the disk before the rename, so that a crash
// leaves the old file or the new one, never an empty one. A failed write
// discards at once.
class WholeFile {
public:
    explicit WholeFile(std::string path);
    ~WholeFile();  // discards when not committed
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    bool isOpen() const { return descriptor_ >= 0; }
    bool write(std::string_view bytes);
    // Puts the bytes written on the disk beside `path` (synchronised and
    // closed) without giving them the name yet, so that commit() only has
    // the rename left. False: `path` as it was, nothing left beside it.
    bool flush();
    bool commit();  // flushes when not yet; false: `path` as it was, nothing left beside it
    void discard();
    // "Cannot write the file \"/data/run.csv\": No space left on device."
    const std::string& error() const { return error_; }

private:
    void fail(const char* what, int cause);

    std::string path_;
    std::string error_;
    std::filesystem::path target_;     // where the links at `path` end
    std::filesystem::path temporary_;  // beside it; empty when written in place
    int descriptor_ = -1;
    bool flushed_ = false;
};

// Why no file can be made at `path` now (its folder missing or not taking a
// new file, `path` a folder, an existing file this process may not write,
// ...), naming the file and the cause as WholeFile would; nothing when one
// can. Makes and removes a probe file beside it; a device or a pipe is asked
// whether it may be written, never opened, so nothing is sent anywhere.
std::optional<std::string> cannotWriteFile(const std::string& path);

}  // namespace orv::files
