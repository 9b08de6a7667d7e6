// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial_port/port_list.h"

#include <libserialport.h>

using namespace orv::link;

namespace orv::serial_port {

namespace {

// Turns a reported USB identifier into a 16-bit value, or none when it falls outside 0 to 0xFFFF:
// the -1 that infoOf starts with gives none, 0x0403 gives 0x0403.
std::optional<std::uint16_t> usbIdentifier(int value) {
    if (value < 0 || value > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

PortInfo infoOf(const sp_port* port) {
    PortInfo info{.name = sp_get_port_name(port)};
    if (const char* description = sp_get_port_description(port)) {
        info.description = description;
    }
    // Vendor, product and serial number are asked for only on USB ports; an empty serial number
    // leaves the field unset rather than empty.
    if (sp_get_port_transport(port) == SP_TRANSPORT_USB) {
        int vendor = -1;
        int product = -1;
        if (sp_get_port_usb_vid_pid(port, &vendor, &product) == SP_OK) {
            info.usbVendorId = usbIdentifier(vendor);
            info.usbProductId = usbIdentifier(product);
        }
        if (const char* serial = sp_get_port_usb_serial(port); serial && *serial) {
            info.usbSerialNumber = serial;
        }
    }
    return info;
}

}  // namespace

std::vector<PortInfo> listSerialPorts() {
    sp_port** list = nullptr;
    if (sp_list_ports(&list) != SP_OK) {
        return {};
    }
    std::vector<PortInfo> ports;
    // The list ends with a null entry; each port's strings are copied into PortInfo before the
    // list is freed.
    for (sp_port** port = list; *port != nullptr; ++port) {
        ports.push_back(infoOf(*port));
    }
    sp_free_port_list(list);
    return ports;
}

}  // namespace orv::serial_port
