// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial_port/serial_port_device.h"

#include "serial_port/libserialport_device.h"
#include "serial_port/port_claim.h"
#ifndef _WIN32
#include "serial_port/terminal_device.h"

using namespace orv::link;
#endif

namespace orv::serial_port {

SerialPortDevice::SerialPortDevice() = default;

SerialPortDevice::~SerialPortDevice() {
    close();
}

// The port is claimed before it is opened for use, so that a port another
// program holds is neither configured nor flushed nor written to.
bool SerialPortDevice::open(const std::string& name) {
    // Closing first drops any port and claim held from an earlier open, so a second open never
    // keeps two holds.
    close();
    openError_.clear();
    const std::string path = portPath(name);
    // The claim comes before any opening for use, so a held port is refused with who holds it.
    if (auto cause = claim_.take(path)) {
        openError_ = std::move(*cause);
        return false;
    }
    auto port = std::make_unique<LibSerialPortDevice>();
    if (port->open(path)) {
        port_ = std::move(port);
    }
#ifndef _WIN32
    else if (!LibSerialPortDevice::finds(path)) {
        auto terminal = std::make_unique<TerminalDevice>();
        if (terminal->open(path)) {
            port_ = std::move(terminal);
        }
    }
#endif
    if (!port_) {
        // Releasing the claim removes the lock file written by take(), so a port that cannot be
        // set up is not left marked as held.
        claim_.release();
        openError_ = "it cannot be set up as a serial port (115200 baud, 8N1)";
        return false;
    }
    claim_.makeExclusive();
    return true;
}

IoStatus SerialPortDevice::write(std::span<const std::uint8_t> bytes,
                                 std::chrono::milliseconds bound) {
    return port_ ? port_->write(bytes, bound) : IoStatus::Lost;
}

ReadResult SerialPortDevice::read(std::span<std::uint8_t> buffer, std::chrono::milliseconds bound) {
    return port_ ? port_->read(buffer, bound) : ReadResult{0, IoStatus::Lost};
}

void SerialPortDevice::clear() {
    if (port_) {
        port_->clear();
    }
}

// The port is closed before the claim is released, so the lock file and device hold last until the
// device is shut.
void SerialPortDevice::close() {
    if (port_) {
        port_->close();
        port_.reset();
    }
    claim_.release();
}

}  // namespace orv::serial_port
