// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "link/serial_device.h"

namespace orv::app {

class SimulatedPort;

// The ports a detection tries, as the Device menu's port chooser set them:
// the ports named on the command line alone (and the simulated EVM when it
// is served), which is where a run started with --port begins; every
// candidate (the command line's ports, the simulated EVM when it is served,
// the system's ports), where a run without --port begins; one port of the
// system's alone; or the simulated EVM alone, served on first use. The link
// lists its ports from here on every scan.
class PortChoice {
public:
    enum class Kind { NamedPorts, AnyPort, OnePort, Simulated };

    PortChoice(std::vector<std::string> commandLinePorts,
               std::function<std::vector<link::PortInfo>()> systemPorts, SimulatedPort& simulator);

    // What a scan tries now, in its order.
    std::vector<link::PortInfo> candidates() const;
    // The system's ports as they are listed now, for the chooser.
    std::vector<link::PortInfo> systemPorts() const { return systemPorts_(); }

    Kind kind() const { return kind_; }
    // The port chosen alone; empty unless kind() is OnePort.
    const std::string& chosenPort() const { return chosen_; }

    // The ports named on the command line, each as the user spelled it.
    const std::vector<std::string>& namedPorts() const { return commandLinePorts_; }
    void chooseNamedPorts();
    void chooseAnyPort();
    void choosePort(const std::string& name);
    // False, with the reason in `error`, when the simulated EVM cannot be
    // served; the choice then stays as it was.
    bool chooseSimulated(std::string& error);

private:
    std::vector<std::string> commandLinePorts_;
    std::function<std::vector<link::PortInfo>()> systemPorts_;
    SimulatedPort& simulator_;
    Kind kind_ = Kind::AnyPort;
    std::string chosen_;
};

}  // namespace orv::app
