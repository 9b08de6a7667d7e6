// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/serial_device.h"

namespace orv::link {

// Each name becomes a PortInfo with an empty description and no USB identifiers.
std::vector<PortInfo> portsNamed(const std::vector<std::string>& names) {
    std::vector<PortInfo> ports;
    ports.reserve(names.size());
    for (const std::string& name : names) {
        ports.push_back(PortInfo{.name = name});
    }
    return ports;
}

}  // namespace orv::link
