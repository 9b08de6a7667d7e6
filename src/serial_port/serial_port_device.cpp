// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial_port/serial_port_device.h"

#include "serial_port/libserialport_device.h"
#ifndef _WIN32
#include "serial_port/terminal_device.h"

using namespace orv::link;
#endif

namespace orv::serial_port {

namespace {

// The path a port name opens, as the window's serial port takes it: on POSIX
// a name is in /dev ("ttyUSB0", "pts/3") unless it is a path of its own
// ("/dev/ttyUSB0", "./port"); Windows names go as they are.
std::string pathOfPort(const std::string& name) {
#ifdef _WIN32
    return name;
#else
    const bool path = name.starts_with('/') || name.starts_with("./") || name.starts_with("../");
    return path ? name : "/dev/" + name;
#endif
}

}  // namespace

SerialPortDevice::SerialPortDevice() = default;

SerialPortDevice::~SerialPortDevice() = default;

bool SerialPortDevice::open(const std::string& name) {
    close();
    const std::string path = pathOfPort(name);
    auto port = std::make_unique<LibSerialPortDevice>();
    if (port->open(path)) {
        port_ = std::move(port);
        return true;
    }
#ifndef _WIN32
    if (!LibSerialPortDevice::finds(path)) {
        auto terminal = std::make_unique<TerminalDevice>();
        if (terminal->open(path)) {
            port_ = std::move(terminal);
            return true;
        }
    }
#endif
    return false;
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

void SerialPortDevice::close() {
    if (port_) {
        port_->close();
        port_.reset();
    }
}

}  // namespace orv::serial_port
