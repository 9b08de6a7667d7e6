// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orv::serial_port {

// A program's hold on a serial port, as programs on POSIX systems share
// ports: a lock file in the system's lock folder, "LCK..ttyUSB0", written
// and honoured as the window's serial port (Qt Serial Port, through
// QLockFile) writes and honours it, and an exclusive hold on the device
// itself (flock, then TIOCEXCL once open). On Windows, which opens a port
// for one program at a time, a claim holds nothing.

// The path a port name opens, as the window's serial port takes it: on POSIX
// a name is in /dev ("ttyUSB0", "pts/3") unless it is a path of its own
// ("/dev/ttyUSB0", "./port"); Windows names go as they are.
std::string portPath(const std::string& name);

// The folders a lock file is looked for in, in order, as the window's port
// looks: the first that can be read and that holds the file or can take a
// new one is where a lock is made.
std::vector<std::string> defaultLockFolders();

// The lock file's name for the device at `path`: the path without "/dev/",
// each "/" a "_", after "LCK..": "LCK..ttyUSB0", "LCK..pts_4".
std::string lockFileName(const std::string& path);

// Who holds a port: the program's name as the system knows its executable
// and its process; on another machine (a shared lock folder) its host too.
struct PortHolder {
    std::string program;  // may be empty
    long pid = 0;         // 0: unknown
    std::string host;     // empty: this machine
};

// "in use by orvellin, process 4242", "in use by another program".
std::string inUseText(const PortHolder& holder);

// What makes two spellings of a port the same device: its device number for
// a device, else its path with every link resolved, else its path ("pts/4",
// "/dev/pts/4" and a link to either are one); on Windows its name in capitals.
std::string deviceIdentity(const std::string& name);

// Removes the lock files this process holds, for a signal handler that ends
// the process at once: async-signal-safe (unlink alone, of paths kept in
// fixed buffers while held). The holds on the devices end with the process.
void removeHeldLockFiles() noexcept;

// The hold on one port, from take() until release() or the end of the claim.
// Nothing is opened, configured or sent before the port is known to be free,
// so that a port another program holds is left as it is.
class PortClaim {
public:
    explicit PortClaim(std::vector<std::string> lockFolders = defaultLockFolders());
    ~PortClaim();
    PortClaim(const PortClaim&) = delete;
    PortClaim& operator=(const PortClaim&) = delete;

    // Claims the device at `path`: none when it is claimed, else why not, in
    // a few words for the user: the system's cause for a port missing or
    // refused, "not a serial port (not a terminal)" for any other file, or
    // who holds it (inUseText). A live lock file of another process (its
    // process running, or the file held locked), or a device held
    // exclusively, means in use; a stale lock file (its process gone) is
    // removed and taken over. The device is opened without being touched,
    // and held (flock) while claimed.
    std::optional<std::string> take(const std::string& path);

    // Once the port is open for use: other programs' opens fail from now on
    // (TIOCEXCL; a process with the right to override it still gets in).
    void makeExclusive();

    // Lets the port go: the device's exclusive hold and the lock file.
    void release();

    // The lock file held, empty when none (a folder that takes none).
    const std::string& lockFile() const { return lockFile_; }

private:
    std::optional<std::string> makeLockFile(const std::string& name);

    std::vector<std::string> folders_;
    std::string lockFile_;
    int lockFd_ = -1;
    int deviceFd_ = -1;
};

}  // namespace orv::serial_port
