// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/simulated_port.h"

#include <cstdio>

#ifdef __unix__
#include "sim/pty_server.h"
#else
#include "link/routed_devices.h"
#include "sim/simulated_evm.h"
#endif

namespace orv::app {

#ifdef __unix__

// On the pseudo-terminal the server paces every byte on the steady clock,
// as a board does.
struct SimulatedPort::Impl {
    explicit Impl(std::optional<std::uint32_t> seed) : server(configFor(seed)) {}
    static sim::EvmConfig configFor(std::optional<std::uint32_t> seed) {
        sim::EvmConfig config;
        config.noiseSeed = seed ? *seed : sim::freshNoiseSeed();
        return config;
    }
    sim::PtyServer server;
};

bool SimulatedPort::start(std::string& error) {
    if (impl_) {
        return true;
    }
    impl_ = std::make_unique<Impl>(seed_);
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

// In memory, in a board's time as the command line's --simulate.
struct SimulatedPort::Impl {
    explicit Impl(std::optional<std::uint32_t> seed) : evm({.instant = false, .seed = seed}) {}
    sim::SimulatedEvm evm;
};

// The in-memory EVM exists from the first factory on, so that the link's
// devices reach it once it is served; before that no port has its name.
bool SimulatedPort::start(std::string&) {
    if (!impl_) {
        impl_ = std::make_unique<Impl>(seed_);
    }
    name_ = impl_->evm.name();
    return true;
}

link::SerialDeviceFactory SimulatedPort::factory(link::SerialDeviceFactory real) {
    if (!impl_) {
        impl_ = std::make_unique<Impl>(seed_);
    }
    return routedDevices(impl_->evm.name(), impl_->evm.factory(), std::move(real));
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

SimulatedPort::SimulatedPort(std::optional<std::uint32_t> seed) : seed_(seed) {}
SimulatedPort::~SimulatedPort() = default;

}  // namespace orv::app
