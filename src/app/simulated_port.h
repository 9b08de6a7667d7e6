// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "link/link.h"
#include "seams/clock.h"

namespace orv::app {

// The simulated EVM that --simulate offers, in a board's time. Where the
// platform has pseudo-terminals it is served on one, so that the tool
// reaches it through the real serial port; elsewhere it is an in-memory
// port, and devices for that one name are made on it instead. Its noise
// comes from `seed` (--seed), else from the system's entropy.
class SimulatedPort {
public:
    explicit SimulatedPort(std::optional<std::uint32_t> seed = {});
    ~SimulatedPort();
    SimulatedPort(const SimulatedPort&) = delete;
    SimulatedPort& operator=(const SimulatedPort&) = delete;

    // False, with a reason on standard error, when it cannot be served.
    bool start();
    // The same, the reason in `error`: for a simulated EVM asked for from
    // the window. Starting one that is served already does nothing.
    bool start(std::string& error);
    // Empty until it is served.
    const std::string& name() const { return name_; }

    // Makes the device for a port name: the in-memory EVM for this port's
    // name where there is no pseudo-terminal, `real` for every other name.
    link::SerialDeviceFactory factory(link::SerialDeviceFactory real);

private:
    struct Impl;
    std::optional<std::uint32_t> seed_;
    std::unique_ptr<Impl> impl_;
    std::string name_;
};

}  // namespace orv::app
