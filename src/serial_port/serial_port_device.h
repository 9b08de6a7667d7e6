// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "link/serial_device.h"

namespace orv::serial_port {

// The real serial port of the programs without windows, used in blocking
// style on the calling thread: each port through libserialport
// (`LibSerialPortDevice`), except, on POSIX, a terminal that libserialport
// does not find by its name, which goes through termios directly
// (`TerminalDevice`): the simulated EVM's pseudo-terminal, or a port named by
// a link such as /dev/serial/by-id/... A name that is not a path ("ttyUSB0",
// "pts/3") is a device in /dev. Any failure but a time-out is a loss: the
// port is closed and the operation returns Lost. Neither way notices a loss
// between operations, so the lost handler is kept and never called; the next
// operation reports the loss.
class SerialPortDevice final : public link::SerialDevice {
public:
    SerialPortDevice();
    ~SerialPortDevice() override;
    SerialPortDevice(const SerialPortDevice&) = delete;
    SerialPortDevice& operator=(const SerialPortDevice&) = delete;

    bool open(const std::string& name) override;
    link::IoStatus write(std::span<const std::uint8_t> bytes,
                         std::chrono::milliseconds bound) override;
    link::ReadResult read(std::span<std::uint8_t> buffer, std::chrono::milliseconds bound) override;
    void clear() override;
    void close() override;
    void setLostHandler(std::function<void()> onLost) override { onLost_ = std::move(onLost); }

private:
    std::unique_ptr<link::SerialDevice> port_;  // the way the open port went; null when closed
    std::function<void()> onLost_;
};

}  // namespace orv::serial_port
