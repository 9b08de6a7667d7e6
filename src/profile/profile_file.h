// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "files/whole_file.h"
#include "profile/profile.h"

namespace orv::profile {

// Paths are UTF-8. A profile file is small; any file can be picked, and one
// larger than this is neither read nor rewritten.
inline constexpr std::size_t kMaxProfileBytes = 1 << 20;

// The whole regular file at `path` (through symbolic links), or why not,
// naming the file and the cause as readWholeFile does: "Cannot read the file
// \"/x/p.ini\": No such file or directory.", "...: it is larger than 1048576
// bytes.", "...: it is a FIFO, not a file." A FIFO, a socket or a device is
// refused without being opened, so reading never waits for a writer.
files::FileReading readProfileFile(const std::string& path);

// What saveProfileFile came to: true when saved; else `error` names the
// file and the cause, as readProfileFile and WholeFile do.
struct ProfileSaving {
    std::string error;
    explicit operator bool() const { return error.empty(); }
};

// Writes the profile into the file at `path`, a new one or an existing one
// whose other content is kept (writeProfile). A symbolic link is written
// through to its target. The new content is written to a temporary file in
// the same folder, which then replaces the old file in one rename, so a full
// disk or a crash leaves the old profile whole; the replacement takes the old
// file's permissions. Fails when the existing file cannot be read whole by
// readProfileFile (not a regular file, larger than kMaxProfileBytes) or is
// UTF-16, which writing into would spoil, when it is not writable, when the
// folder is missing or takes no new file, or when writing fails; the old
// file is then unchanged and no temporary file is left behind.
ProfileSaving saveProfileFile(const std::string& path, const ProfileRegisters& registers);

}  // namespace orv::profile
