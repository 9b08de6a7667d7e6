// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/link.h"

#include <algorithm>

namespace orv::link {

Link::Link(PortLister ports, SerialDeviceFactory factory, seams::Clock& clock)
    : lister_(std::move(ports)), factory_(std::move(factory)), clock_(clock) {}

// The names are turned into PortInfo once and captured by the lister, so every refresh yields the
// same list; unlike the lister constructor, this one lists at once, so a port can be opened by
// number before any scan.
Link::Link(std::vector<std::string> portNames, SerialDeviceFactory factory, seams::Clock& clock)
    : Link([ports = portsNamed(portNames)] { return ports; }, std::move(factory), clock) {
    refreshPorts();
}

Link::~Link() {
    ClosePort();
}

void Link::refreshPorts() {
    ports_ = lister_ ? lister_() : std::vector<PortInfo>{};
    // A longer list keeps its first kMaxPorts entries; the rest get no number.
    if (ports_.size() > static_cast<std::size_t>(kMaxPorts)) {
        ports_.resize(kMaxPorts);
    }
}

PortInfo Link::portInfo(int n) const {
    // Numbers are 1-based: 0, negatives and anything past the last refresh give an empty PortInfo
    // instead of indexing out of range.
    if (n < 1 || n > portCount()) {
        return {};
    }
    return ports_[static_cast<std::size_t>(n - 1)];
}

std::string Link::portName(int n) const {
    if (n < 1 || n > portCount()) {
        return {};
    }
    return ports_[static_cast<std::size_t>(n - 1)].name;
}

std::string Link::portDisplayName(int n) const {
    if (n < 1 || n > portCount()) {
        return {};
    }
    return displayNameOfPort(ports_[static_cast<std::size_t>(n - 1)].name);
}

bool Link::OpenPort(int n) {
    // The current port is closed even when n turns out invalid, so a failed OpenPort always leaves
    // nothing open; this is also where the device kept from an earlier loss is finally destroyed.
    ClosePort();
    retired_.reset();
    openError_.clear();
    if (n < 1 || n > portCount()) {
        return false;
    }
    auto device = factory_();
    if (!device || !device->open(ports_[static_cast<std::size_t>(n - 1)].name)) {
        // A factory that returns null leaves openError empty; otherwise the device's own reason is
        // kept.
        openError_ = device ? device->openError() : std::string();
        return false;
    }
    // The device reports a loss through loseDevice, which closes it and moves it to retired_
    // instead of destroying it.
    device->setLostHandler([this] { loseDevice(); });
    state_.port = std::move(device);
    state_.portNumber = n;
    return true;
}

int Link::SendFrame(const Frame& frame, int waitMs) {
    if (!isOpen()) {
        return link_status::kInvalidHandle;
    }
    // Bytes left from an earlier exchange would otherwise be read as this frame's reply.
    state_.port->clear();
    // Counted before the write, so a frame whose write fails or loses the device still counts.
    ++sent_[frame[2]];
    // waitMs of 5000 gives 1000 ms, 200 gives 200, a negative value gives 0.
    const auto bound = std::min(std::chrono::milliseconds(std::max(waitMs, 0)), kWriteTimeout);
    if (state_.port->write(frame, bound) == IoStatus::Lost) {
        loseDevice();
    }
    return link_status::kSuccess;
}

int Link::ReceiveBytes(std::span<std::uint8_t> buffer) {
    if (!isOpen()) {
        return link_status::kInvalidHandle;
    }
    // One deadline covers the whole buffer, not each read: a 3-byte reply arriving as 1 then 2
    // bytes shares the 1000 ms; ceil turns 0.4 ms left into 1 ms instead of ending early.
    const auto deadline = clock_.now() + kReadTimeout;
    std::size_t received = 0;
    while (received < buffer.size()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock_.now());
        if (left.count() <= 0) {
            break;
        }
        const ReadResult result = state_.port->read(buffer.subspan(received), left);
        received += result.count;
        if (result.status == IoStatus::Lost) {
            loseDevice();
            return link_status::kDeviceNotConnected;
        }
    }
    // Bytes that did arrive stay in the buffer even when 30 is returned.
    return received == buffer.size() ? link_status::kSuccess : link_status::kReadFault;
}

ReadResult Link::ReceiveAny(std::span<std::uint8_t> buffer, std::chrono::milliseconds bound) {
    if (!isOpen()) {
        return {0, IoStatus::Lost};
    }
    const ReadResult result =
        state_.port->read(buffer, std::max(bound, std::chrono::milliseconds(0)));
    if (result.status == IoStatus::Lost) {
        loseDevice();
    }
    return result;
}

void Link::ClosePort() {
    if (state_.port) {
        state_.port->close();
        state_.port.reset();
    }
    state_.portNumber = 0;
}

// A device that reports anything but a time-out is gone; keeping it open
// would only repeat the error (and some drivers spin on it).
void Link::loseDevice() {
    // A loss reported twice (by an exchange and by the device's handler) acts once, so onLost_
    // runs once per device.
    if (!state_.port) {
        return;
    }
    state_.port->close();
    retired_ = std::move(state_.port);
    state_.portNumber = 0;
    // The handler runs with the port already closed and portNumber 0, so it sees isOpen() false.
    if (onLost_) {
        onLost_();
    }
}

std::string displayNameOfPort(const std::string& name) {
    constexpr std::string_view kDevPrefix = "/dev/";
    // "/dev/ttyUSB0" gives "ttyUSB0" and "/dev/pts/3" gives "pts/3"; "COM7" stays as it is.
    if (name.starts_with(kDevPrefix)) {
        return name.substr(kDevPrefix.size());
    }
    return name;
}

}  // namespace orv::link
