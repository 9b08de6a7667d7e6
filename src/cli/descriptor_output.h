// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <streambuf>

namespace orv::cli {

// A stream buffer that writes to a file descriptor (standard output's, 1),
// so that a write that fails is known with the system's cause: a full disk
// (ENOSPC), a file-size limit (EFBIG), a pipe whose reader has gone while
// SIGPIPE is ignored (EPIPE). An ordinary stream only says that it failed.
// The bytes are kept until the buffer is full or the stream is flushed;
// after the first failure nothing more is written, and every later write
// and flush fails too. Destroyed, it writes what it still holds.
class DescriptorOutput final : public std::streambuf {
public:
    explicit DescriptorOutput(int descriptor) : descriptor_(descriptor) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }
    ~DescriptorOutput() override;
    DescriptorOutput(const DescriptorOutput&) = delete;
    DescriptorOutput& operator=(const DescriptorOutput&) = delete;

    // The system's error number of the first write that failed; 0 while
    // none has.
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool writeHeld();

    int descriptor_;
    int error_ = 0;
    std::array<char, 65536> buffer_{};
};

}  // namespace orv::cli
