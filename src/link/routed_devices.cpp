// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/routed_devices.h"

namespace orv::link {

namespace {

// Shared read-only by every device that one factory makes, so the name and both factories are
// stored once however many devices exist.
struct Routes {
    std::string special;
    SerialDeviceFactory specialDevices;
    SerialDeviceFactory otherDevices;
};

class RoutingDevice final : public SerialDevice {
public:
    explicit RoutingDevice(std::shared_ptr<const Routes> routes) : routes_(std::move(routes)) {}

    bool open(const std::string& name) override {
        // The side is chosen by exact string comparison with the special name at each open(), so a
        // device reopened under another name can switch sides.
        const SerialDeviceFactory& make =
            name == routes_->special ? routes_->specialDevices : routes_->otherDevices;
        // An empty factory gives no device, and open() then fails as if the port could not be
        // opened.
        inner_ = make ? make() : nullptr;
        if (!inner_ || !inner_->open(name)) {
            // Dropping a failed device means write and read then report Lost, and clear and close
            // do nothing.
            inner_.reset();
            return false;
        }
        // Hands on a handler set before open(); one set later is passed on by setLostHandler.
        inner_->setLostHandler(onLost_);
        return true;
    }
    IoStatus write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds bound) override {
        return inner_ ? inner_->write(bytes, bound) : IoStatus::Lost;
    }
    ReadResult read(std::span<std::uint8_t> buffer, std::chrono::milliseconds bound) override {
        return inner_ ? inner_->read(buffer, bound) : ReadResult{0, IoStatus::Lost};
    }
    void clear() override {
        if (inner_) {
            inner_->clear();
        }
    }
    void close() override {
        if (inner_) {
            inner_->close();
        }
    }
    void setLostHandler(std::function<void()> onLost) override {
        // Kept here as well, so that a later open() hands it to the new inner device.
        onLost_ = std::move(onLost);
        if (inner_) {
            inner_->setLostHandler(onLost_);
        }
    }

private:
    std::shared_ptr<const Routes> routes_;
    std::unique_ptr<SerialDevice> inner_;
    std::function<void()> onLost_;
};

}  // namespace

SerialDeviceFactory routedDevices(std::string special, SerialDeviceFactory specialDevices,
                                  SerialDeviceFactory otherDevices) {
    // One Routes is held by the factory's closure and by every device it makes, so copies of the
    // factory share it.
    auto routes = std::make_shared<const Routes>(
        Routes{std::move(special), std::move(specialDevices), std::move(otherDevices)});
    return [routes]() -> std::unique_ptr<SerialDevice> {
        return std::make_unique<RoutingDevice>(routes);
    };
}

}  // namespace orv::link
