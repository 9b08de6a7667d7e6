// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "link/serial_device.h"

namespace orv::python {

// The ports this process holds open through the module: a port is held from
// the open of a device on it until its close, so that a second Evm, or a
// scan, never opens a port an Evm holds (a handshake there would cut into
// the first one's exchanges). A port is the device itself, however it is
// spelled ("pts/4", "/dev/pts/4", a link to it: serial_port::deviceIdentity).
// Other processes are kept out by the serial port's own claim.

// Whether a device of `guardedDevices` holds port `name` open now.
bool portHeld(const std::string& name);

// Devices of `devices` whose open fails, as for a port that cannot be
// opened, when another device of this module holds the port open: their
// openError says so.
link::SerialDeviceFactory guardedDevices(link::SerialDeviceFactory devices);

}  // namespace orv::python
