// SPDX-License-Identifier: GPL-3.0-or-later
#include "open_ports.h"

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "serial_port/port_claim.h"

namespace orv::python {

namespace {

std::mutex heldMutex;
std::set<std::string> held;  // by device (serial_port::deviceIdentity)

bool hold(const std::string& name) {
    const std::lock_guard lock(heldMutex);
    return held.insert(name).second;
}

void letGo(const std::string& name) {
    const std::lock_guard lock(heldMutex);
    held.erase(name);
}

// A device that holds its port's name while it is open.
class GuardedDevice final : public link::SerialDevice {
public:
    explicit GuardedDevice(std::unique_ptr<link::SerialDevice> device)
        : device_(std::move(device)) {}
    ~GuardedDevice() override { release(); }
    GuardedDevice(const GuardedDevice&) = delete;
    GuardedDevice& operator=(const GuardedDevice&) = delete;

    bool open(const std::string& name) override {
        release();
        refusal_.clear();
        const std::string device = serial_port::deviceIdentity(name);
        if (!hold(device)) {
            refusal_ = "open already in this process (another Evm holds it)";
            return false;
        }
        device_id_ = device;
        if (!device_->open(name)) {
            release();
            return false;
        }
        return true;
    }
    std::string openError() const override {
        return refusal_.empty() ? device_->openError() : refusal_;
    }
    // A device gone is closed (the link closes it): its port is let go.
    link::IoStatus write(std::span<const std::uint8_t> bytes,
                         std::chrono::milliseconds bound) override {
        const link::IoStatus status = device_->write(bytes, bound);
        if (status == link::IoStatus::Lost) {
            release();
        }
        return status;
    }
    link::ReadResult read(std::span<std::uint8_t> buffer,
                          std::chrono::milliseconds bound) override {
        const link::ReadResult result = device_->read(buffer, bound);
        if (result.status == link::IoStatus::Lost) {
            release();
        }
        return result;
    }
    void clear() override { device_->clear(); }
    void close() override {
        device_->close();
        release();
    }
    void setLostHandler(std::function<void()> onLost) override {
        device_->setLostHandler(std::move(onLost));
    }

private:
    void release() {
        if (device_id_) {
            letGo(*device_id_);
            device_id_.reset();
        }
    }

    std::unique_ptr<link::SerialDevice> device_;
    std::optional<std::string> device_id_;  // held while open
    std::string refusal_;                   // why this device refused the last open
};

}  // namespace

bool portHeld(const std::string& name) {
    const std::string device = serial_port::deviceIdentity(name);
    const std::lock_guard lock(heldMutex);
    return held.contains(device);
}

link::SerialDeviceFactory guardedDevices(link::SerialDeviceFactory devices) {
    return [devices = std::move(devices)]() -> std::unique_ptr<link::SerialDevice> {
        return std::make_unique<GuardedDevice>(devices());
    };
}

}  // namespace orv::python
