// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/port_choice.h"

#include <algorithm>

#include "app/simulated_port.h"
#include "link/link.h"
#include "link/port_catalog.h"

namespace orv::app {

PortChoice::PortChoice(std::vector<std::string> commandLinePorts,
                       std::function<std::vector<link::PortInfo>()> systemPorts,
                       SimulatedPort& simulator)
    : commandLinePorts_(std::move(commandLinePorts)),
      systemPorts_(std::move(systemPorts)),
      simulator_(simulator),
      kind_(commandLinePorts_.empty() ? Kind::AnyPort : Kind::NamedPorts) {}

// A port chosen alone keeps what the listing says of it (its USB identity
// lets a board that goes be found again), else its name alone.
std::vector<link::PortInfo> PortChoice::candidates() const {
    switch (kind_) {
        case Kind::OnePort: {
            const auto listed = systemPorts_();
            const auto same = std::find_if(listed.begin(), listed.end(), [this](const auto& port) {
                return link::displayNameOfPort(port.name) == link::displayNameOfPort(chosen_);
            });
            return same != listed.end() ? std::vector{*same} : link::portsNamed({chosen_});
        }
        case Kind::Simulated:
            return link::portsNamed({simulator_.name()});
        case Kind::NamedPorts: {
            // The candidates start with the named ports, merged as the full
            // list merges them; the system's ports after them are left out.
            auto named = link::candidatePorts(link::kHostPlatform, commandLinePorts_,
                                              simulator_.name(), systemPorts_());
            const std::vector<link::PortInfo> unlisted;
            named.resize(link::candidatePorts(link::kHostPlatform, commandLinePorts_,
                                              simulator_.name(), unlisted)
                             .size());
            return named;
        }
        case Kind::AnyPort:
            break;
    }
    return link::candidatePorts(link::kHostPlatform, commandLinePorts_, simulator_.name(),
                                systemPorts_());
}

void PortChoice::chooseNamedPorts() {
    kind_ = Kind::NamedPorts;
    chosen_.clear();
}

void PortChoice::chooseAnyPort() {
    kind_ = Kind::AnyPort;
    chosen_.clear();
}

void PortChoice::choosePort(const std::string& name) {
    kind_ = Kind::OnePort;
    chosen_ = name;
}

bool PortChoice::chooseSimulated(std::string& error) {
    if (simulator_.name().empty() && !simulator_.start(error)) {
        return false;
    }
    kind_ = Kind::Simulated;
    chosen_.clear();
    return true;
}

}  // namespace orv::app
