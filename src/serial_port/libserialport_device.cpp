// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial_port/libserialport_device.h"

#include <libserialport.h>
#include <algorithm>
#include <climits>

using namespace orv::link;

namespace orv::serial_port {

namespace {

// libserialport takes its time-outs in whole milliseconds, where 0 means
// waiting for ever: callers pass a bound of at least 1 ms.
unsigned int milliseconds(std::chrono::milliseconds bound) {
    return static_cast<unsigned int>(
        std::clamp<std::chrono::milliseconds::rep>(bound.count(), 1, UINT_MAX));
}

// 115200 baud, 8 data bits, no parity, one stop bit, no flow control.
bool configure(sp_port* port) {
    sp_port_config* config = nullptr;
    if (sp_new_config(&config) != SP_OK) {
        return false;
    }
    const bool configured = sp_set_config_baudrate(config, 115200) == SP_OK &&
                            sp_set_config_bits(config, 8) == SP_OK &&
                            sp_set_config_parity(config, SP_PARITY_NONE) == SP_OK &&
                            sp_set_config_stopbits(config, 1) == SP_OK &&
                            sp_set_config_flowcontrol(config, SP_FLOWCONTROL_NONE) == SP_OK &&
                            sp_set_config(port, config) == SP_OK;
    sp_free_config(config);
    return configured;
}

}  // namespace

LibSerialPortDevice::~LibSerialPortDevice() {
    close();
}

bool LibSerialPortDevice::finds(const std::string& name) {
    sp_port* port = nullptr;
    if (sp_get_port_by_name(name.c_str(), &port) != SP_OK) {
        return false;
    }
    sp_free_port(port);
    return true;
}

bool LibSerialPortDevice::open(const std::string& name) {
    close();
    sp_port* port = nullptr;
    if (sp_get_port_by_name(name.c_str(), &port) != SP_OK) {
        return false;
    }
    if (sp_open(port, SP_MODE_READ_WRITE) != SP_OK) {
        sp_free_port(port);
        return false;
    }
    sp_event_set* input = nullptr;
    // Opening does not discard what the driver already holds.
    if (!configure(port) || sp_flush(port, SP_BUF_BOTH) != SP_OK ||
        sp_new_event_set(&input) != SP_OK ||
        sp_add_port_events(input, port, SP_EVENT_RX_READY) != SP_OK) {
        sp_free_event_set(input);
        sp_close(port);
        sp_free_port(port);
        return false;
    }
    port_ = port;
    input_ = input;
    return true;
}

IoStatus LibSerialPortDevice::write(std::span<const std::uint8_t> bytes,
                                    std::chrono::milliseconds bound) {
    if (port_ == nullptr) {
        return IoStatus::Lost;
    }
    if (bytes.empty()) {
        return IoStatus::Ok;
    }
    // Counts come back in the library's result type: read them as int at once.
    const int written = bound.count() > 0 ? sp_blocking_write(port_, bytes.data(), bytes.size(),
                                                              milliseconds(bound))
                                          : sp_nonblocking_write(port_, bytes.data(), bytes.size());
    if (written < 0) {
        return lose();
    }
    return static_cast<std::size_t>(written) == bytes.size() ? IoStatus::Ok : IoStatus::TimedOut;
}

// The wait ends at the first byte, and the read takes whatever has arrived
// by then. A wait may also end early with nothing to read: a terminal that
// has hung up wakes every wait at once (it reads as at its end), and a port
// may wake one for an event of no interest. So an empty early wake waits
// again for the time left, and only the third one in a row, each well before
// the bound, is taken for a hang-up.
ReadResult LibSerialPortDevice::read(std::span<std::uint8_t> buffer,
                                     std::chrono::milliseconds bound) {
    using std::chrono::steady_clock;
    if (port_ == nullptr) {
        return {0, IoStatus::Lost};
    }
    const auto deadline = steady_clock::now() + bound;
    [[maybe_unused]] int emptyWakes = 0;
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now());
        if (left.count() > 0 && sp_wait(input_, milliseconds(left)) != SP_OK) {
            return {0, lose()};
        }
        const int count = sp_nonblocking_read(port_, buffer.data(), buffer.size());
        if (count < 0) {
            return {0, lose()};
        }
        if (count > 0) {
            return {static_cast<std::size_t>(count), IoStatus::Ok};
        }
        const auto stillLeft = deadline - steady_clock::now();
        if (stillLeft <= std::chrono::milliseconds(2)) {
            return {0, IoStatus::TimedOut};
        }
#ifndef _WIN32
        if (++emptyWakes == 3) {
            return {0, lose()};
        }
#endif
    }
}

void LibSerialPortDevice::clear() {
    if (port_ != nullptr) {
        sp_flush(port_, SP_BUF_BOTH);
    }
}

void LibSerialPortDevice::close() {
    if (input_ != nullptr) {
        sp_free_event_set(input_);
        input_ = nullptr;
    }
    if (port_ != nullptr) {
        sp_close(port_);
        sp_free_port(port_);
        port_ = nullptr;
    }
}

IoStatus LibSerialPortDevice::lose() {
    close();
    return IoStatus::Lost;
}

}  // namespace orv::serial_port
