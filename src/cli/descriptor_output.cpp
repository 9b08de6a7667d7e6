// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/descriptor_output.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace orv::cli {

namespace {

// One write of at most `size` bytes: how many went, or -1 with errno set.
long long writeSome(int descriptor, const char* bytes, std::size_t size) {
#ifdef _WIN32
    return _write(descriptor, bytes, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
#else
    return ::write(descriptor, bytes, std::min<std::size_t>(size, SSIZE_MAX));
#endif
}

// A descriptor left non-blocking by whoever shares it (a terminal) is waited
// on until it takes bytes again.
bool waitUntilWritable([[maybe_unused]] int descriptor) {
#ifdef _WIN32
    return false;
#else
    pollfd writable{descriptor, POLLOUT, 0};
    while (::poll(&writable, 1, -1) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
#endif
}

}  // namespace

DescriptorOutput::~DescriptorOutput() {
    writeHeld();
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
    if (!writeHeld()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int DescriptorOutput::sync() {
    return writeHeld() ? 0 : -1;
}

// Every byte held, resuming after a short write; false (and error() set)
// when the system refused one, the bytes not written then dropped.
bool DescriptorOutput::writeHeld() {
    const char* next = pbase();
    while (error_ == 0 && next < pptr()) {
        errno = 0;
        const long long written =
            writeSome(descriptor_, next, static_cast<std::size_t>(pptr() - next));
        if (written > 0) {
            next += written;
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
                   waitUntilWritable(descriptor_)) {
            continue;
        } else {
            error_ = errno != 0 ? errno : ENOSPC;
        }
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return error_ == 0;
}

}  // namespace orv::cli
