// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>

#include "link/serial_device.h"
#include "sim/evm_model.h"
#include "sim/reaction.h"

namespace orv::sim {

// What the simulator executable was asked for.
struct SimOptions {
    EvmConfig evm{};
    Wire wire = Wire::Paced;
    link::PortInfo usb{};  // the USB identity to print with the port, if any
    bool help = false;
};

// Parses the arguments after the program name. Throws std::invalid_argument
// with a message that names the offending argument.
SimOptions parseCommandLine(std::span<const std::string> args);

// The line printed after the terminal's path when a USB identity is given,
// "usb VVVV:PPPP" and " serial TEXT" if it has one (hex in capitals); empty
// without an identity.
std::string identityLine(const link::PortInfo& usb);

// The --help text: every option and every fault.
std::string usageText();

}  // namespace orv::sim
