// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "link/serial_device.h"

namespace orv::serial_port {

// The serial ports the system lists at this moment, as libserialport finds
// them: each by its device path, with the system's description and, for a
// USB adapter, its vendor and product identifiers and serial number where
// the system knows them. Empty when the system cannot be asked.
std::vector<link::PortInfo> listSerialPorts();

}  // namespace orv::serial_port
