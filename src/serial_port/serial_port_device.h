// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "link/serial_device.h"
#include "serial_port/port_claim.h"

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
//
// A port is claimed (port_claim.h) before it is opened and while it is open:
// one another program holds is refused with who holds it (openError), and
// is neither configured nor written to; a lock file in the system's lock
// folder tells other programs, the window among them, that this one holds
// it, and the lock goes with close().
class SerialPortDevice final : public link::SerialDevice {
public:
    SerialPortDevice();
    ~SerialPortDevice() override;
    SerialPortDevice(const SerialPortDevice&) = delete;
    SerialPortDevice& operator=(const SerialPortDevice&) = delete;

    bool open(const std::string& name) override;
    std::string openError() const override { return openError_; }
    link::IoStatus write(std::span<const std::uint8_t> bytes,
                         std::chrono::milliseconds bound) override;
    link::ReadResult read(std::span<std::uint8_t> buffer, std::chrono::milliseconds bound) override;
    void clear() override;
    void close() override;
    void setLostHandler(std::function<void()> onLost) override { onLost_ = std::move(onLost); }

private:
    PortClaim claim_;
    std::unique_ptr<link::SerialDevice> port_;  // the way the open port went; null when closed
    std::function<void()> onLost_;
    std::string openError_;
};

}  // namespace orv::serial_port
