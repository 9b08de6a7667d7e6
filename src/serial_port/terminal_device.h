// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

#include "link/serial_device.h"

namespace orv::serial_port {

// A terminal device opened through termios directly (POSIX only), for the
// terminals libserialport does not open. libserialport finds a port by its
// name's entry in sysfs: a pseudo-terminal, such as the one the simulated EVM
// serves, has none, nor has a link to a port (/dev/serial/by-id/...); and a
// pseudo-terminal also refuses the modem-line query libserialport makes when
// it opens a port. Raw, 115200 baud, 8 data bits, no parity, one stop bit, no
// flow control. Used in blocking style on the calling thread; any failure but
// a time-out (an error, the far end hung up) is a loss: the device is closed
// and the operation returns Lost. It cannot notice a loss between
// operations: the lost handler is kept and never called.
class TerminalDevice final : public link::SerialDevice {
public:
    TerminalDevice() = default;
    ~TerminalDevice() override;
    TerminalDevice(const TerminalDevice&) = delete;
    TerminalDevice& operator=(const TerminalDevice&) = delete;

    // Opens `path` only if it is a terminal.
    bool open(const std::string& path) override;
    link::IoStatus write(std::span<const std::uint8_t> bytes,
                         std::chrono::milliseconds bound) override;
    link::ReadResult read(std::span<std::uint8_t> buffer, std::chrono::milliseconds bound) override;
    void clear() override;
    void close() override;
    void setLostHandler(std::function<void()> onLost) override { onLost_ = std::move(onLost); }

private:
    link::IoStatus lose();

    int fd_ = -1;
    std::function<void()> onLost_;
};

}  // namespace orv::serial_port
