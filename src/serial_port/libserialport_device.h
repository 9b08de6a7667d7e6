// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

#include "link/serial_device.h"

struct sp_port;
struct sp_event_set;

namespace orv::serial_port {

// A serial port through libserialport, used in blocking style on the calling
// thread. It opens the ports libserialport finds by name: the system's serial
// devices (on Linux those with an entry in sysfs, which a pseudo-terminal
// lacks). Any failure but a time-out (an error, a hang-up, the device gone)
// is a loss: the port is closed and the operation returns Lost.
// libserialport cannot notice a loss between operations, so the lost handler
// is kept and never called; the next operation reports the loss.
class LibSerialPortDevice final : public link::SerialDevice {
public:
    LibSerialPortDevice() = default;
    ~LibSerialPortDevice() override;
    LibSerialPortDevice(const LibSerialPortDevice&) = delete;
    LibSerialPortDevice& operator=(const LibSerialPortDevice&) = delete;

    // Whether libserialport finds a port of this name ("/dev/ttyUSB0", "COM7").
    static bool finds(const std::string& name);

    bool open(const std::string& name) override;
    link::IoStatus write(std::span<const std::uint8_t> bytes,
                         std::chrono::milliseconds bound) override;
    link::ReadResult read(std::span<std::uint8_t> buffer, std::chrono::milliseconds bound) override;
    void clear() override;
    void close() override;
    void setLostHandler(std::function<void()> onLost) override { onLost_ = std::move(onLost); }

private:
    link::IoStatus lose();

    sp_port* port_ = nullptr;
    sp_event_set* input_ = nullptr;  // waits for bytes to read on port_
    std::function<void()> onLost_;
};

}  // namespace orv::serial_port
