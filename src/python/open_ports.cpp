// SPDX-License-Identifier: GPL-3.0-or-later
#include "open_ports.h"

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace orv::python {

namespace {

std::mutex heldMutex;
std::set<std::string> held;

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
        if (!hold(name)) {
            return false;
        }
        name_ = name;
        if (!device_->open(name)) {
            release();
            return false;
        }
        return true;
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
        if (name_) {
            letGo(*name_);
            name_.reset();
        }
    }

    std::unique_ptr<link::SerialDevice> device_;
    std::optional<std::string> name_;  // held while open
};

}  // namespace

bool portHeld(const std::string& name) {
    const std::lock_guard lock(heldMutex);
    return held.contains(name);
}

link::SerialDeviceFactory guardedDevices(link::SerialDeviceFactory devices) {
    return [devices = std::move(devices)]() -> std::unique_ptr<link::SerialDevice> {
        return std::make_unique<GuardedDevice>(devices());
    };
}

}  // namespace orv::python
