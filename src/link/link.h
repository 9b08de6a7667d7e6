// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "link/frame.h"
#include "link/serial_device.h"
#include "seams/clock.h"

namespace orv::link {

// Link status: the result of every link operation, a Windows system error
// code, whatever the platform, because every caller compares these values.
namespace link_status {
inline constexpr int kSuccess = 0;
inline constexpr int kInvalidHandle = 6;          // no port open: nothing was sent or read
inline constexpr int kInvalidData = 13;           // data arrived but failed its check
inline constexpr int kReadFault = 30;             // fewer bytes than asked within the read time-out
inline constexpr int kDeviceNotConnected = 1167;  // the device went away; the port is closed
}  // namespace link_status

// The process-wide link record: the open port (at most one) and the EVM type
// of the last successful detection.
struct LinkState {
    std::unique_ptr<SerialDevice> port;  // null when no port is open
    int portNumber = 0;                  // 1-based catalog number of the open port
    int evmType = -1;
};

// The serial transport: opening a candidate port by number, sending one
// command frame, receiving an exact number of reply bytes, closing. One
// exchange at a time, blocking the calling thread, no retries.
//
// An operation of many exchanges (a register Write or Read, a collection, a
// run) holds the EVM by a lease: while one is held, no other operation
// starts, also not from an event loop the first lets run between its
// exchanges. The lease is the caller's to take and to check; the transport
// itself runs every exchange it is asked for.
class Link {
public:
    // The EVM held for one operation, until the lease ends or is moved from.
    // Move-only; a default or moved-from lease holds nothing.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept : link_(std::exchange(other.link_, nullptr)) {}
        Lease& operator=(Lease&& other) noexcept {
            if (this != &other) {
                release();
                link_ = std::exchange(other.link_, nullptr);
            }
            return *this;
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { release(); }

        bool held() const { return link_ != nullptr; }

    private:
        friend class Link;
        explicit Lease(Link& link) : link_(&link) { link.leased_ = true; }
        void release() {
            if (link_ != nullptr) {
                std::exchange(link_, nullptr)->leased_ = false;
            }
        }

        Link* link_ = nullptr;
    };

    static constexpr int kMaxPorts = 256;
    static constexpr std::chrono::milliseconds kReadTimeout{
        1000};  // the port's total read time-out
    static constexpr std::chrono::milliseconds kWriteTimeout{
        1000};  // the port's total write time-out

    // `ports` lists the candidates afresh for every scan (refreshPorts): port
    // number n is the list's entry n - 1; at most kMaxPorts are used. Nothing
    // is listed before the first scan.
    Link(PortLister ports, SerialDeviceFactory factory, seams::Clock& clock);
    // The same candidates at every scan, numbered from the start.
    Link(std::vector<std::string> portNames, SerialDeviceFactory factory, seams::Clock& clock);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    const LinkState& state() const { return state_; }
    bool isOpen() const { return state_.port != nullptr; }
    int evmType() const { return state_.evmType; }
    void setEvmType(int type) { state_.evmType = type; }

    // The clock the transport waits by; commands that pause use it too.
    seams::Clock& clock() const { return clock_; }

    // The EVM for one operation: held when no other lease is, else a lease
    // that holds nothing (and the one held stays as it is).
    [[nodiscard]] Lease tryLease() { return leased_ ? Lease() : Lease(*this); }
    // A lease is held: an operation that needs the EVM must not start.
    bool busy() const { return leased_; }

    // Takes the lister's current candidates; the numbers name them until the
    // next refresh.
    void refreshPorts();
    int portCount() const { return static_cast<int>(ports_.size()); }
    // The name users see for port n: "COM7", "ttyUSB0", "pts/3".
    std::string portDisplayName(int n) const;
    // The name port n opens by: "/dev/ttyUSB0", "COM7". Empty when n names none.
    std::string portName(int n) const;
    // Port n as the lister gave it, with its USB identity where the system
    // knows one. Empty when n names none.
    PortInfo portInfo(int n) const;

    // Opens and configures candidate n (1-based). On failure nothing is open,
    // and openError() says why where the device said.
    bool OpenPort(int n);
    // Why the last OpenPort failed (SerialDevice::openError); empty after one
    // that succeeded, or when the device gave no reason.
    const std::string& openError() const { return openError_; }

    // Discards what both directions hold, then writes the frame within
    // min(waitMs, write time-out). Returns 6 when no port is open and 0
    // otherwise: a failed write shows up in the ReceiveBytes that follows.
    int SendFrame(const Frame& frame, int waitMs);

    // Reads exactly buffer.size() bytes within the read time-out. 0 when they
    // all arrived, 30 when fewer did, 6 when no port is open, 1167 when the
    // device went away (the port is then closed).
    int ReceiveBytes(std::span<std::uint8_t> buffer);

    // Waits up to `bound` for at least one byte, then returns at once with
    // what has arrived, at most buffer.size() bytes: count 0 when nothing
    // came. Lost when no port is open or the device went away (the port is
    // then closed). For reading a stream of unknown length out.
    ReadResult ReceiveAny(std::span<std::uint8_t> buffer, std::chrono::milliseconds bound);

    void ClosePort();

    // How many frames of `command` this link has sent since it was
    // made, on any port, answered or not: a caller that must know whether
    // something was sent since a moment (a register write since the last
    // block) compares two counts.
    std::uint64_t framesSent(Command command) const {
        return sent_[static_cast<std::uint8_t>(command)];
    }

    // Runs when the open port's device went away, found by an exchange or
    // between exchanges; the port is closed by then. One handler; an empty
    // one removes it.
    void setLostHandler(std::function<void()> onLost) { onLost_ = std::move(onLost); }

private:
    void loseDevice();

    PortLister lister_;
    std::vector<PortInfo> ports_;
    SerialDeviceFactory factory_;
    seams::Clock& clock_;
    LinkState state_;
    // A lost device may still be running the code that reported the loss, so
    // it is kept, closed, until the next open or the link's end.
    std::unique_ptr<SerialDevice> retired_;
    std::function<void()> onLost_;
    bool leased_ = false;
    std::array<std::uint64_t, 256> sent_{};  // by command byte
    std::string openError_;
};

// The name shown for a port: a device path loses its "/dev/" prefix.
std::string displayNameOfPort(const std::string& name);

}  // namespace orv::link
