// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/port_catalog.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "link/link.h"

namespace orv::link {

namespace {

// What makes two spellings the same port: a bare name is a device in /dev;
// Windows names its ports without regard to case, with or without the
// device namespace prefix.
std::string portKey(Platform platform, const std::string& name) {
    if (platform == Platform::Windows) {
        constexpr std::string_view kDevicePrefix = "\\\\.\\";
        std::string key =
            name.starts_with(kDevicePrefix) ? name.substr(kDevicePrefix.size()) : name;
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return key;
    }
    return name.find('/') == std::string::npos ? "/dev/" + name : name;
}

std::vector<std::string> systemPart(Platform platform, const std::vector<PortInfo>& listed) {
    std::vector<std::string> names;
    if (platform == Platform::Windows) {
        for (int n = 1; n <= Link::kMaxPorts; ++n) {
            names.push_back("COM" + std::to_string(n));
        }
    } else {
        for (const PortInfo& port : listed) {
            names.push_back(port.name);
        }
        std::sort(names.begin(), names.end());
    }
    return names;
}

}  // namespace

std::vector<PortInfo> candidatePorts(Platform platform,
                                     const std::vector<std::string>& commandLinePorts,
                                     const std::string& simulatorPort,
                                     const std::vector<PortInfo>& listedPorts) {
    // What the listing says of each port, by key; the first entry of a key
    // counts, as for the candidates.
    std::map<std::string, const PortInfo*> listing;
    for (const PortInfo& port : listedPorts) {
        listing.emplace(portKey(platform, port.name), &port);
    }
    std::vector<PortInfo> ports;
    std::set<std::string> seen;
    const auto add = [&](const std::string& name) {
        if (name.empty() || ports.size() >= static_cast<std::size_t>(Link::kMaxPorts)) {
            return;
        }
        const std::string key = portKey(platform, name);
        if (!seen.insert(key).second) {
            return;
        }
        const auto listed = listing.find(key);
        PortInfo port = listed != listing.end() ? *listed->second : PortInfo{};
        port.name = name;
        ports.push_back(std::move(port));
    };
    for (const std::string& name : commandLinePorts) {
        add(name);
    }
    add(simulatorPort);
    for (const std::string& name : systemPart(platform, listedPorts)) {
        add(name);
    }
    return ports;
}

std::vector<std::string> candidatePorts(Platform platform,
                                        const std::vector<std::string>& commandLinePorts,
                                        const std::string& simulatorPort,
                                        const std::vector<std::string>& listedPorts) {
    std::vector<std::string> names;
    for (const PortInfo& port :
         candidatePorts(platform, commandLinePorts, simulatorPort, portsNamed(listedPorts))) {
        names.push_back(port.name);
    }
    return names;
}

}  // namespace orv::link
