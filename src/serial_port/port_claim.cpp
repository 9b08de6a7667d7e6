// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial_port/port_claim.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <system_error>
#include <utility>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#endif

namespace orv::serial_port {

std::string inUseText(const PortHolder& holder) {
    if (holder.pid <= 0) {
        return "in use by another program";
    }
    std::string text = "in use by " +
                       (holder.program.empty() ? "process " : holder.program + ", process ") +
                       std::to_string(holder.pid);
    return holder.host.empty() ? text : text + " on " + holder.host;
}

std::string portPath(const std::string& name) {
#ifdef _WIN32
    return name;
#else
    const bool path = name.starts_with('/') || name.starts_with("./") || name.starts_with("../");
    return path ? name : "/dev/" + name;
#endif
}

std::string lockFileName(const std::string& path) {
    constexpr std::string_view kDev = "/dev/";
    std::string name = path.starts_with(kDev) ? path.substr(kDev.size()) : path;
    std::replace(name.begin(), name.end(), '/', '_');
    return "LCK.." + name;
}

#ifdef _WIN32

std::vector<std::string> defaultLockFolders() {
    return {};
}

std::string deviceIdentity(const std::string& name) {
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return key;
}

PortClaim::PortClaim(std::vector<std::string> lockFolders) : folders_(std::move(lockFolders)) {}
PortClaim::~PortClaim() = default;
std::optional<std::string> PortClaim::take(const std::string&) {
    return std::nullopt;
}
std::optional<std::string> PortClaim::makeLockFile(const std::string&) {
    return std::nullopt;
}
void PortClaim::makeExclusive() {}
void PortClaim::release() {}
void removeHeldLockFiles() noexcept {}

#else

namespace {

constexpr const char* kNotATerminal = "not a serial port (not a terminal)";

// The lock files held, for removeHeldLockFiles: a slot's path is written
// before it is marked used, and the mark cleared before the path goes.
struct HeldLockFile {
    std::atomic<bool> used{false};
    std::array<char, 512> path{};
};
std::array<HeldLockFile, 8> heldLockFiles;

void noteHeld(const std::string& file) {
    if (file.size() >= HeldLockFile{}.path.size()) {
        return;
    }
    for (HeldLockFile& slot : heldLockFiles) {
        if (!slot.used.load()) {
            std::copy_n(file.c_str(), file.size() + 1, slot.path.begin());
            slot.used.store(true);
            return;
        }
    }
}

void noteLetGo(const std::string& file) {
    for (HeldLockFile& slot : heldLockFiles) {
        if (slot.used.load() && file == slot.path.data()) {
            slot.used.store(false);
        }
    }
}

std::string causeText(int error) {
    return std::generic_category().message(error);
}

std::string baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string linkTarget(const std::string& path) {
    char target[PATH_MAX];
    const ssize_t size = ::readlink(path.c_str(), target, sizeof target);
    return size > 0 ? std::string(target, static_cast<std::size_t>(size)) : std::string();
}

// The name of a process's executable, as the window's lock files record
// their program: empty when the system does not say.
std::string programOf(long pid) {
    std::string executable = linkTarget("/proc/" + std::to_string(pid) + "/exe");
    constexpr std::string_view kDeleted = " (deleted)";
    if (executable.ends_with(kDeleted)) {
        executable.resize(executable.size() - kDeleted.size());
    }
    return baseName(executable);
}

std::string firstBytes(const char* path, std::size_t count) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    std::string bytes(count, '\0');
    const ssize_t size = ::read(fd, bytes.data(), count);
    ::close(fd);
    bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    return bytes;
}

std::string hostName() {
    char name[256] = {};
    return ::gethostname(name, sizeof name - 1) == 0 ? std::string(name) : std::string();
}

// The machine's and the boot's identities, read as the window's lock files
// read them: 32 hexadecimal digits of D-Bus's machine id, 36 characters of
// the kernel's boot id.
std::string machineId() {
    std::string id = firstBytes("/var/lib/dbus/machine-id", 32);
    return id.empty() ? firstBytes("/usr/local/var/lib/dbus/machine-id", 32) : id;
}

std::string bootId() {
    std::string id = firstBytes("/proc/sys/kernel/random/boot_id", 36);
    return id.size() == 36 ? id : std::string();
}

// What a lock file says: its process on the first line (a number, leading
// spaces allowed, as older programs pad it), then, from the window's port,
// the program, the host, the machine and the boot.
struct LockInfo {
    long pid = 0;
    std::string program;
    std::string host;
    std::string machine;
    std::string boot;
};

std::optional<LockInfo> readLock(int fd) {
    std::string text(4096, '\0');
    const ssize_t size = ::pread(fd, text.data(), text.size(), 0);
    text.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size() && lines.size() < 5;) {
        const auto end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.empty()) {
        return std::nullopt;
    }
    std::string_view first = lines[0];
    while (!first.empty() && first.front() == ' ') {
        first.remove_prefix(1);
    }
    LockInfo info;
    const auto [end, error] = std::from_chars(first.data(), first.data() + first.size(), info.pid);
    if (error != std::errc() || end != first.data() + first.size() || info.pid <= 0) {
        return std::nullopt;
    }
    lines.resize(5);
    info.program = baseName(lines[1]);
    info.host = lines[2];
    info.machine = lines[3];
    info.boot = lines[4];
    return info;
}

// Whether the process a lock file names still runs: on another machine it
// cannot be known, and counts as running; after a reboot it does not; a
// process number taken since by another program does not count.
bool stillRunning(const LockInfo& info) {
    bool sameHost = info.host.empty() || info.host == hostName();
    if (const std::string ours = machineId(); !info.machine.empty() && !ours.empty()) {
        sameHost = info.machine == ours;
    }
    if (!sameHost) {
        return true;
    }
    if (const std::string ours = bootId();
        !info.boot.empty() && !ours.empty() && info.boot != ours) {
        return false;
    }
    if (info.pid == static_cast<long>(::getpid())) {
        return false;  // this process holds its own locks locked: this one is an earlier one's
    }
    if (::kill(static_cast<pid_t>(info.pid), 0) != 0 && errno == ESRCH) {
        return false;
    }
    const std::string running = programOf(info.pid);
    return running.empty() || info.program.empty() || running == info.program;
}

PortHolder holderOf(const std::optional<LockInfo>& info) {
    if (!info) {
        return {};
    }
    const bool here = info->host.empty() || info->host == hostName();
    return {info->program, info->pid, here ? std::string() : info->host};
}

// A lock file that stands for a holder: none when there is none, or it was
// stale and is removed (held locked meanwhile, so that nobody takes it
// between the look and the removal); else why the port cannot be had.
std::optional<std::string> liveLock(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return errno == ENOENT || errno == ENOTDIR ? std::nullopt
                                                   : std::optional(inUseText(PortHolder{}));
    }
    const std::optional<LockInfo> info = readLock(fd);
    struct stat held {};
    struct stat named {};
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool same = ::fstat(fd, &held) == 0 && ::stat(file.c_str(), &named) == 0 &&
                      held.st_ino == named.st_ino && held.st_dev == named.st_dev;
    std::optional<std::string> cause;
    if (!locked || !same || (info && stillRunning(*info))) {
        cause = inUseText(holderOf(info));
    } else if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        cause = "its stale lock file " + file + " cannot be removed: " + causeText(errno);
    }
    ::close(fd);
    return cause;
}

bool accessible(const std::string& path, int mode) {
    return ::access(path.c_str(), mode) == 0;
}

// The process, other than this one, that has the device open, found among
// the open files the system shows this process.
PortHolder holderOfDevice(dev_t device) {
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) {
        return {};
    }
    PortHolder holder;
    const long self = static_cast<long>(::getpid());
    while (const dirent* entry = ::readdir(processes)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == self) {
            continue;
        }
        const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
        DIR* files = ::opendir(folder.c_str());
        if (files == nullptr) {
            continue;
        }
        bool found = false;
        while (const dirent* file = ::readdir(files)) {
            struct stat status {};
            if (file->d_name[0] != '.' &&
                ::stat((folder + "/" + file->d_name).c_str(), &status) == 0 &&
                S_ISCHR(status.st_mode) && status.st_rdev == device) {
                found = true;
                break;
            }
        }
        ::closedir(files);
        if (found) {
            holder = {programOf(pid), pid, {}};
            break;
        }
    }
    ::closedir(processes);
    return holder;
}

std::string lockContents() {
    const long pid = static_cast<long>(::getpid());
    return std::to_string(pid) + "\n" + programOf(pid) + "\n" + hostName() + "\n" + machineId() +
           "\n" + bootId() + "\n";
}

}  // namespace

std::vector<std::string> defaultLockFolders() {
    return {"/var/lock", "/etc/locks", "/var/spool/locks",  "/var/spool/uucp",
            "/tmp",      "/var/tmp",   "/var/lock/lockdev", "/run/lock"};
}

std::string deviceIdentity(const std::string& name) {
    const std::string path = portPath(name);
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 &&
        (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))) {
        return "device " + std::to_string(major(status.st_rdev)) + ":" +
               std::to_string(minor(status.st_rdev));
    }
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        std::string whole(resolved);
        std::free(resolved);
        return whole;
    }
    return path;
}

PortClaim::PortClaim(std::vector<std::string> lockFolders) : folders_(std::move(lockFolders)) {}

PortClaim::~PortClaim() {
    release();
}

// The device is opened first, untouched, to know it is a terminal; the lock
// file is named after the device the path leads to, so that every spelling
// of a port takes the same lock, and one named after the spelling given is
// honoured as well (the window names its lock after the name it opened).
std::optional<std::string> PortClaim::take(const std::string& path) {
    release();
    struct stat device {};
    if (::stat(path.c_str(), &device) != 0) {
        return causeText(errno);
    }
    if (!S_ISCHR(device.st_mode)) {
        return kNotATerminal;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const int openError = errno;
    const auto refuse = [fd](std::string cause) {
        if (fd >= 0) {
            ::close(fd);
        }
        return std::optional(std::move(cause));
    };
    if (fd >= 0 && ::isatty(fd) == 0) {
        return refuse(kNotATerminal);
    }
    std::string resolved = path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        resolved = real;
        std::free(real);
    }
    std::vector<std::string> names{lockFileName(resolved)};
    if (lockFileName(path) != names[0]) {
        names.push_back(lockFileName(path));
    }
    for (const std::string& folder : folders_) {
        for (const std::string& name : names) {
            if (auto cause = liveLock(folder + "/" + name)) {
                return refuse(*cause);
            }
        }
    }
    if (fd < 0) {
        return refuse(openError == EBUSY ? inUseText(holderOfDevice(device.st_rdev))
                                         : causeText(openError));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return refuse(inUseText(holderOfDevice(device.st_rdev)));
    }
    if (auto cause = makeLockFile(names[0])) {
        return refuse(*cause);
    }
    deviceFd_ = fd;
    return std::nullopt;
}

// In the first folder that can be read and holds the file or can take it,
// as the window's port chooses; a folder that takes no file leaves the
// device's own hold alone.
std::optional<std::string> PortClaim::makeLockFile(const std::string& name) {
    for (const std::string& folder : folders_) {
        const std::string file = folder + "/" + name;
        if (!accessible(folder, R_OK) || (!accessible(file, F_OK) && !accessible(folder, W_OK))) {
            continue;
        }
        const int fd =
            ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {  // another program was quicker
                return liveLock(file).value_or(inUseText(PortHolder{}));
            }
            return std::nullopt;
        }
        ::flock(fd, LOCK_EX | LOCK_NB);
        const std::string contents = lockContents();
        if (::write(fd, contents.data(), contents.size()) !=
            static_cast<ssize_t>(contents.size())) {
            ::unlink(file.c_str());
            ::close(fd);
            return std::nullopt;
        }
        lockFd_ = fd;
        lockFile_ = file;
        noteHeld(file);
        return std::nullopt;
    }
    return std::nullopt;
}

void removeHeldLockFiles() noexcept {
    for (HeldLockFile& slot : heldLockFiles) {
        if (slot.used.load()) {
            ::unlink(slot.path.data());
        }
    }
}

void PortClaim::makeExclusive() {
#ifdef TIOCEXCL
    if (deviceFd_ >= 0) {
        ::ioctl(deviceFd_, TIOCEXCL);
    }
#endif
}

void PortClaim::release() {
    if (deviceFd_ >= 0) {
#ifdef TIOCNXCL
        ::ioctl(deviceFd_, TIOCNXCL);
#endif
        ::close(deviceFd_);
        deviceFd_ = -1;
    }
    if (lockFd_ >= 0) {
        noteLetGo(lockFile_);
        ::unlink(lockFile_.c_str());
        ::close(lockFd_);
        lockFd_ = -1;
        lockFile_.clear();
    }
}

#endif

}  // namespace orv::serial_port
