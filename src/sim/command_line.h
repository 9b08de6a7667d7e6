// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>

#include "link/frame.h"
#include "link/serial_device.h"
#include "sim/evm_model.h"
#include "sim/reaction.h"

namespace orv::sim {

// What the simulator executable was asked for.
struct SimOptions {
    EvmConfig evm{};
    Wire wire = Wire::Paced;
    link::PortInfo usb{};  // the USB identity to print with the port, if any
    std::string frameLog;  // --log: the file every frame received goes to; empty for none
    bool help = false;
};

// Parses the arguments after the program name. Throws std::invalid_argument
// with a message that names the offending argument.
SimOptions parseCommandLine(std::span<const std::string> args);

// The line printed after the terminal's path when a USB identity is given,
// "usb VVVV:PPPP" and " serial TEXT" if it has one (hex in capitals); empty
// without an identity.
std::string identityLine(const link::PortInfo& usb);

// A frame as --log writes it: its six bytes as hexadecimal pairs in
// capitals apart by spaces, "55 01 F0 00 00 F0", without the line's end.
std::string frameLogLine(const link::Frame& frame);

// The --help text: every option and every fault.
std::string usageText();

}  // namespace orv::sim
