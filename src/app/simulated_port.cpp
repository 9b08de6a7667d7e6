// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/simulated_port.h"

#include <cstdio>

#ifdef __unix__
#include "sim/pty_server.h"
#else
#include "link/routed_devices.h"
#include "sim/sim_bus.h"
#endif

namespace orv::app {

#ifdef __unix__

struct SimulatedPort::Impl {
    sim::PtyServer server;
};

bool SimulatedPort::start(std::string& error) {
    if (impl_) {
        return true;
    }
    impl_ = std::make_unique<Impl>();
    if (!impl_->server.start()) {
        error = impl_->server.error();
        impl_.reset();
        return false;
    }
    name_ = impl_->server.path();
    return true;
}

link::SerialDeviceFactory SimulatedPort::factory(link::SerialDeviceFactory real) {
    return real;
}

#else

constexpr const char* kName = "SIM";

struct SimulatedPort::Impl {
    Impl() { bus.addEvm(kName); }
    ManualClock clock;
    sim::SimBus bus{clock};
};

// The in-memory EVM exists from the first factory on, so that the link's
// devices reach it once it is served; before that no port has its name.
bool SimulatedPort::start(std::string&) {
    if (!impl_) {
        impl_ = std::make_unique<Impl>();
    }
    name_ = kName;
    return true;
}

link::SerialDeviceFactory SimulatedPort::factory(link::SerialDeviceFactory real) {
    if (!impl_) {
        impl_ = std::make_unique<Impl>();
    }
    return routedDevices(kName, impl_->bus.factory(), std::move(real));
}

#endif

bool SimulatedPort::start() {
    std::string error;
    if (!start(error)) {
        std::fprintf(stderr, "orvellin: cannot serve the simulated EVM: %s\n", error.c_str());
        return false;
    }
    return true;
}

SimulatedPort::SimulatedPort() = default;
SimulatedPort::~SimulatedPort() = default;

}  // namespace orv::app
