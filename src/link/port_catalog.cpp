// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/port_catalog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>

#include "link/link.h"

namespace orv::link {

namespace {

// What makes two spellings the same port: a bare name is a device in /dev;
// Windows names its ports without regard to case, with or without the
// device namespace prefix.
std::string portKey(Platform platform, const std::string& name) {
    // "\\.\com3", "com3" and "COM3" all get the key "COM3".
    if (platform == Platform::Windows) {
        constexpr std::string_view kDevicePrefix = "\\\\.\\";
        std::string key =
            name.starts_with(kDevicePrefix) ? name.substr(kDevicePrefix.size()) : name;
        // The cast to unsigned char keeps toupper defined for bytes above 127.
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return key;
    }
    // Case matters here; a name with any slash, such as "pts/4", is taken as a path and kept as it
    // stands, while "ttyUSB0" becomes "/dev/ttyUSB0".
    return name.find('/') == std::string::npos ? "/dev/" + name : name;
}

// On Windows the listing is not consulted: all 256 COM names are offered. Elsewhere the listed
// names are sorted bytewise, so "/dev/ttyS10" comes before "/dev/ttyS2".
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
        // emplace keeps the first entry of a key; a later spelling of the same port does not
        // replace it.
        listing.emplace(portKey(platform, port.name), &port);
    }
    std::vector<PortInfo> ports;
    std::set<std::string> seen;
    const auto add = [&](const std::string& name) {
        // An empty simulator or remembered port adds nothing. The limit is checked before the
        // duplicate test, so once 256 are taken every later name is dropped; the system part,
        // added last, is what gives way.
        if (name.empty() || ports.size() >= static_cast<std::size_t>(Link::kMaxPorts)) {
            return;
        }
        const std::string key = portKey(platform, name);
        // The first spelling of a key wins and later ones are skipped.
        if (!seen.insert(key).second) {
            return;
        }
        const auto listed = listing.find(key);
        // The listing's details are copied, then the name is replaced by the candidate's spelling:
        // "ttyUSB0" from the command line keeps that name but gets the description listed under
        // "/dev/ttyUSB0".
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

std::vector<PortInfo> preferredPorts(Platform platform,
                                     const std::vector<std::string>& commandLinePorts,
                                     const std::string& simulatorPort,
                                     const std::string& rememberedPort,
                                     const std::vector<PortInfo>& listedPorts) {
    // The leading groups as names tried first; candidatePorts then adds the
    // rest of the system's ports in its own order and merges spellings.
    std::vector<std::string> first = commandLinePorts;
    // Pushed even when empty; add skips empty names.
    first.push_back(simulatorPort);
    first.push_back(rememberedPort);
    std::vector<std::string> usb;
    for (const PortInfo& port : listedPorts) {
        // Both identifiers are needed; a port with only one is not in the USB group.
        if (port.usbVendorId && port.usbProductId) {
            usb.push_back(port.name);
        }
    }
    std::sort(usb.begin(), usb.end());
    first.insert(first.end(), usb.begin(), usb.end());
    // The simulator's port is already in `first`, so none is passed; the system part then adds
    // every port again, and the duplicate test drops those already placed.
    return candidatePorts(platform, first, {}, listedPorts);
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

std::string usbIdentityText(std::uint16_t vendorId, std::uint16_t productId,
                            const std::optional<std::string>& serialNumber) {
    // Ten bytes hold "XXXX:XXXX" and the terminator; %04X of a 16-bit value always yields exactly
    // four hex digits.
    char ids[10];
    std::snprintf(ids, sizeof ids, "%04X:%04X", unsigned(vendorId), unsigned(productId));
    return serialNumber ? std::string(ids) + ":" + *serialNumber : std::string(ids);
}

std::string portLabel(const PortInfo& port) {
    std::string label = displayNameOfPort(port.name);
    // Each part appears only when known: a port with no description and no USB identity is listed
    // by its display name alone.
    if (!port.description.empty()) {
        label += " - " + port.description;
    }
    if (port.usbVendorId && port.usbProductId) {
        label += " (" +
                 usbIdentityText(*port.usbVendorId, *port.usbProductId, port.usbSerialNumber) + ")";
    }
    return label;
}

}  // namespace orv::link
