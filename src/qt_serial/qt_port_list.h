// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "link/serial_device.h"

namespace orv::qt_serial {

// The serial ports the system lists at this moment, as Qt Serial Port sees
// them: each by its device path, with the system's description and, for a
// USB adapter, its vendor and product identifiers and serial number where
// the system knows them.
std::vector<link::PortInfo> systemSerialPorts();

}  // namespace orv::qt_serial
