// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/whole_file.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "numbers/parse.h"

namespace orv::files {

namespace fs = std::filesystem;

fs::path pathOf(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string causeText(int error) {
    return error != 0 ? std::generic_category().message(error) : std::string("unknown error");
}

std::string fileError(const char* what, const std::string& path, const std::string& cause) {
    return std::string(what) + " the file \"" + path + "\": " + cause + ".";
}

namespace {

// --- The system's files, by descriptor ----------------------------------------

#ifdef _WIN32
constexpr int kCreateNew = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT;
constexpr int kWriteInPlace = _O_WRONLY | _O_BINARY | _O_NOINHERIT;
constexpr int kAppend = _O_WRONLY | _O_APPEND | _O_BINARY | _O_NOINHERIT;

int openFile(const fs::path& path, int flags) {
    return _wopen(path.c_str(), flags, _S_IREAD | _S_IWRITE);
}
long long writeSome(int descriptor, const char* bytes, std::size_t size) {
    return _write(descriptor, bytes, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}
bool syncFile(int descriptor) {
    return _commit(descriptor) == 0;
}
bool closeFile(int descriptor) {
    return _close(descriptor) == 0;
}
void syncFolder(const fs::path&) {}
#else
constexpr int kCreateNew = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
constexpr int kWriteInPlace = O_WRONLY | O_NOCTTY | O_CLOEXEC;
constexpr int kAppend = O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC;

int openFile(const fs::path& path, int flags) {
    int descriptor = -1;
    do {
        descriptor = ::open(path.c_str(), flags, 0666);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}
long long writeSome(int descriptor, const char* bytes, std::size_t size) {
    return ::write(descriptor, bytes, std::min<std::size_t>(size, SSIZE_MAX));
}
bool syncFile(int descriptor) {
    return ::fsync(descriptor) == 0;
}
// A descriptor is closed even when close fails; it is not tried again.
bool closeFile(int descriptor) {
    return ::close(descriptor) == 0 || errno == EINTR;
}
// The rename reaches the disk with its folder; a folder that cannot be
// synchronised costs that certainty only.
void syncFolder(const fs::path& folder) {
    const int descriptor =
        openFile(folder.empty() ? fs::path(".") : folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}
#endif

// Writes every byte, resuming after a short write; false with errno set.
bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        errno = 0;
        const long long written = writeSome(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (errno == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// --- Where a file named `path` goes -------------------------------------------

// The end of a chain of symbolic links, which need not exist.
std::optional<fs::path> followLinks(fs::path path, std::error_code& error) {
    constexpr int kMaxLinks = 40;
    for (int links = 0; links <= kMaxLinks; ++links) {
        const fs::file_status status = fs::symlink_status(path, error);
        if (status.type() == fs::file_type::none) {
            return std::nullopt;
        }
        error.clear();
        if (status.type() != fs::file_type::symlink) {
            return path;
        }
        const fs::path target = fs::read_symlink(path, error);
        if (error) {
            return std::nullopt;
        }
        path = path.parent_path() / target;
    }
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return std::nullopt;
}

// The file a WholeFile named `path` writes, and how; `refusal` says why
// none can be written there.
struct Destination {
    fs::path file;
    bool inPlace = false;                  // a device or a pipe
    std::optional<fs::perms> permissions;  // an existing file's
    std::string refusal;
};

Destination destinationOf(const std::string& path) {
    Destination destination;
    const auto refuse = [&](const char* what, const std::string& cause) {
        destination.refusal = fileError(what, path, cause);
        return destination;
    };
    std::error_code error;
    const std::optional<fs::path> file =
        path.empty() ? std::nullopt : followLinks(pathOf(path), error);
    if (!file) {
        return refuse("Cannot create", error ? error.message() : causeText(ENOENT));
    }
    destination.file = *file;
    const fs::file_status status = fs::status(*file, error);
    switch (status.type()) {
        case fs::file_type::not_found:
            if (file->filename().empty()) {
                return refuse("Cannot create", causeText(ENOENT));
            }
            return destination;
        case fs::file_type::none:
            return refuse("Cannot create", error.message());
        case fs::file_type::directory:
            return refuse("Cannot create", causeText(EISDIR));
        case fs::file_type::regular: {
            // Asked by opening for append rather than from the permission
            // bits, which do not bind every process (an administrator's).
            errno = 0;
            const int descriptor = openFile(*file, kAppend);
            if (descriptor < 0) {
                return refuse("Cannot write", causeText(errno));
            }
            closeFile(descriptor);
            destination.permissions = status.permissions();
            return destination;
        }
        default:
            destination.inPlace = true;
            return destination;
    }
}

// --- Our temporary files, and those a killed run left ---------------------------

// A temporary file is named after the file it becomes, the host and the
// process that writes it: ".run.csv.<host>.<pid>-<n>.tmp". A process killed
// while saving leaves it behind; a later write to the same folder removes
// it once no process of that id lives on this host. The host keeps a
// folder shared between machines (a network home) from losing a file
// another machine's live process is writing.
constexpr std::string_view kTemporaryEnd = ".tmp";

#ifdef _WIN32
long long ownProcessId() {
    return _getpid();
}
std::string hostName() {
    const char* name = std::getenv("COMPUTERNAME");
    return name != nullptr ? name : "";
}
// Not known here: no temporary file is taken for a dead process's.
bool processGone(long long) {
    return false;
}
#else
long long ownProcessId() {
    return ::getpid();
}
std::string hostName() {
    std::array<char, 256> name{};
    return ::gethostname(name.data(), name.size() - 1) == 0 ? std::string(name.data())
                                                            : std::string();
}
// No process of that id: kill() finds none (EPERM: one of another user).
bool processGone(long long pid) {
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() &&
           ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}
#endif

const std::string& ownHost() {
    static const std::string host = hostName();
    return host;
}

// The process id in a name of ours of this host, ".<file>.<host>.<pid>-<n>.tmp";
// nothing for any other name.
std::optional<long long> writerOf(std::string_view name) {
    if (!name.starts_with('.') || !name.ends_with(kTemporaryEnd)) {
        return std::nullopt;
    }
    name.remove_suffix(kTemporaryEnd.size());
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view head = name.substr(0, dot);
    const std::string_view tail = name.substr(dot + 1);
    const std::string hostEnd = "." + ownHost();
    const std::size_t dash = tail.find('-');
    if (head.size() <= hostEnd.size() || !head.ends_with(hostEnd) ||
        dash == std::string_view::npos || !numbers::integerValue<unsigned>(tail.substr(dash + 1)) ||
        tail.starts_with('-')) {
        return std::nullopt;
    }
    const std::optional<long long> pid = numbers::integerValue<long long>(tail.substr(0, dash));
    return pid && *pid > 0 ? pid : std::nullopt;
}

// The temporary files of ours in `folder` whose process is gone, removed;
// each folder once in a process's life, at its first write there. What
// cannot be listed or removed is left.
void removeLeftovers(const fs::path& folder) {
    static std::mutex mutex;
    static std::set<fs::path> swept;
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    {
        const std::lock_guard lock(mutex);
        if (!swept.insert(where).second) {
            return;
        }
    }
    std::error_code error;
    for (fs::directory_iterator entry(where, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const std::optional<long long> writer = writerOf(name);
        std::error_code ignored;
        if (writer && *writer != ownProcessId() && entry->is_regular_file(ignored) &&
            !entry->is_symlink(ignored) && processGone(*writer)) {
            fs::remove(entry->path(), ignored);
        }
    }
}

// A new file beside `file`, in its folder, under a name no file has, ours
// (writerOf). Its descriptor, or -1 with errno set.
int createBeside(const fs::path& file, fs::path& temporary) {
    static std::atomic<unsigned> counter{0};
    removeLeftovers(file.parent_path());
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        fs::path name(".");
        name += file.filename();
        name += "." + ownHost() + "." + std::to_string(ownProcessId()) + "-" +
                std::to_string(counter++) + std::string(kTemporaryEnd);
        temporary = file.parent_path() / name;
        errno = 0;
        const int descriptor = openFile(temporary, kCreateNew);
        if (descriptor >= 0 || errno != EEXIST) {
            return descriptor;
        }
    }
    return -1;
}

}  // namespace

char pathSeparator() {
    return static_cast<char>(std::filesystem::path::preferred_separator);
}

bool fileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(pathOf(path), error);
}

FileReading readWholeFile(const std::string& path, std::size_t mostBytes) {
    const auto failure = [&](const std::string& cause) {
        return FileReading{std::nullopt, fileError("Cannot read", path, cause)};
    };
    const auto systemCause = [] { return causeText(errno); };
    errno = 0;
    std::ifstream stream(pathOf(path), std::ios::binary);
    if (!stream.is_open()) {
        return failure(systemCause());
    }
    std::string bytes;
    std::array<char, 65536> piece;
    while (stream) {
        stream.read(piece.data(), piece.size());
        bytes.append(piece.data(), static_cast<std::size_t>(stream.gcount()));
        if (bytes.size() > mostBytes) {
            return failure("it is larger than " + std::to_string(mostBytes) + " bytes");
        }
    }
    if (stream.bad()) {
        return failure(systemCause());
    }
    return {std::move(bytes), {}};
}

WholeFile::WholeFile(std::string path) : path_(std::move(path)) {
    const Destination destination = destinationOf(path_);
    if (!destination.refusal.empty()) {
        error_ = destination.refusal;
        return;
    }
    target_ = destination.file;
    if (destination.inPlace) {
        errno = 0;
        descriptor_ = openFile(target_, kWriteInPlace);
        if (descriptor_ < 0) {
            fail("Cannot write", errno);
        }
        return;
    }
    descriptor_ = createBeside(target_, temporary_);
    if (descriptor_ < 0) {
        fail("Cannot create", errno);
        temporary_.clear();
        return;
    }
    if (destination.permissions) {
        // Failing here costs the old permissions only, not the file.
        std::error_code ignored;
        fs::permissions(temporary_, *destination.permissions, fs::perm_options::replace, ignored);
    }
}

WholeFile::~WholeFile() {
    discard();
}

bool WholeFile::write(std::string_view bytes) {
    if (!isOpen()) {
        return false;
    }
    if (!writeAll(descriptor_, bytes)) {
        fail("Cannot write", errno);
        discard();
        return false;
    }
    return true;
}

bool WholeFile::flush() {
    if (!isOpen()) {
        return false;
    }
    const int descriptor = std::exchange(descriptor_, -1);
    errno = 0;
    if (temporary_.empty()) {
        if (!closeFile(descriptor)) {
            fail("Cannot write", errno);
            return false;
        }
        flushed_ = true;
        return true;
    }
    const bool synced = syncFile(descriptor);
    const int syncCause = errno;
    errno = 0;
    if (!closeFile(descriptor) || !synced) {
        fail("Cannot write", synced ? errno : syncCause);
        discard();
        return false;
    }
    flushed_ = true;
    return true;
}

bool WholeFile::commit() {
    if (!flushed_ && !flush()) {
        return false;
    }
    flushed_ = false;
    if (temporary_.empty()) {
        return true;  // written in place
    }
    std::error_code error;
    fs::rename(temporary_, target_, error);
    if (error) {
        error_ = fileError("Cannot write", path_, error.message());
        discard();
        return false;
    }
    temporary_.clear();
    syncFolder(target_.parent_path());
    return true;
}

void WholeFile::discard() {
    flushed_ = false;
    if (descriptor_ >= 0) {
        closeFile(std::exchange(descriptor_, -1));
    }
    if (!temporary_.empty()) {
        std::error_code ignored;
        fs::remove(temporary_, ignored);
        temporary_.clear();
    }
}

void WholeFile::fail(const char* what, int cause) {
    error_ = fileError(what, path_, causeText(cause));
}

std::optional<std::string> cannotWriteFile(const std::string& path) {
    const Destination destination = destinationOf(path);
    if (!destination.refusal.empty()) {
        return destination.refusal;
    }
    if (destination.inPlace) {
#ifndef _WIN32
        if (::access(destination.file.c_str(), W_OK) != 0) {
            return fileError("Cannot write", path, causeText(errno));
        }
#endif
        return std::nullopt;
    }
    fs::path probe;
    const int descriptor = createBeside(destination.file, probe);
    if (descriptor < 0) {
        return fileError("Cannot create", path, causeText(errno));
    }
    closeFile(descriptor);
    std::error_code ignored;
    fs::remove(probe, ignored);
    return std::nullopt;
}

}  // namespace orv::files
