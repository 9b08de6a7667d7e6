// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial_port/terminal_device.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace orv::link;

namespace orv::serial_port {

namespace {

using Deadline = std::chrono::steady_clock::time_point;

enum class Wait { Ready, TimedOut, Failed };

// Waits until `fd` is ready for `events` or the deadline has passed. A
// hang-up or an error without the readiness asked for is a failure.
Wait waitFor(int fd, short events, Deadline deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry{.fd = fd, .events = events, .revents = 0};
        const int ready = ::poll(
            &entry, 1,
            static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX)));
        if (ready > 0) {
            return (entry.revents & events) != 0 ? Wait::Ready : Wait::Failed;
        }
        if (ready == 0) {
            return Wait::TimedOut;
        }
        if (errno != EINTR) {
            return Wait::Failed;
        }
    }
}

// Raw bytes at 115200 baud, 8N1, no flow control; a read returns at once with
// what is there, which the wait before it makes at least one byte.
bool configure(int fd) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) {
        return false;
    }
    ::cfmakeraw(&settings);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
#ifdef CRTSCTS
    settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
#endif
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    return ::cfsetispeed(&settings, B115200) == 0 && ::cfsetospeed(&settings, B115200) == 0 &&
           ::tcsetattr(fd, TCSANOW, &settings) == 0;
}

}  // namespace

TerminalDevice::~TerminalDevice() {
    close();
}

bool TerminalDevice::open(const std::string& path) {
    close();
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Opening does not discard what the terminal already holds.
    if (::isatty(fd) == 0 || !configure(fd) || ::tcflush(fd, TCIOFLUSH) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

IoStatus TerminalDevice::write(std::span<const std::uint8_t> bytes,
                               std::chrono::milliseconds bound) {
    if (fd_ < 0) {
        return IoStatus::Lost;
    }
    const Deadline deadline = std::chrono::steady_clock::now() + bound;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            return lose();
        }
        switch (waitFor(fd_, POLLOUT, deadline)) {
            case Wait::Ready:
                break;
            case Wait::TimedOut:
                return IoStatus::TimedOut;
            case Wait::Failed:
                return lose();
        }
    }
    return IoStatus::Ok;
}

// Readable with nothing to read is the far end gone: a pseudo-terminal whose
// other side has closed reads as an error, a hung-up terminal as at its end.
ReadResult TerminalDevice::read(std::span<std::uint8_t> buffer, std::chrono::milliseconds bound) {
    if (fd_ < 0) {
        return {0, IoStatus::Lost};
    }
    switch (waitFor(fd_, POLLIN, std::chrono::steady_clock::now() + bound)) {
        case Wait::Ready:
            break;
        case Wait::TimedOut:
            return {0, IoStatus::TimedOut};
        case Wait::Failed:
            return {0, lose()};
    }
    for (;;) {
        const ssize_t count = ::read(fd_, buffer.data(), buffer.size());
        if (count > 0) {
            return {static_cast<std::size_t>(count), IoStatus::Ok};
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return {0, IoStatus::TimedOut};  // woken for nothing: the caller's deadline decides
        }
        return {0, lose()};
    }
}

void TerminalDevice::clear() {
    if (fd_ >= 0) {
        ::tcflush(fd_, TCIOFLUSH);
    }
}

void TerminalDevice::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

IoStatus TerminalDevice::lose() {
    close();
    return IoStatus::Lost;
}

}  // namespace orv::serial_port
