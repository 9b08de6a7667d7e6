// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/serial_device.h"

namespace orv::link {

enum class Platform { Windows, Other };

#ifdef _WIN32
inline constexpr Platform kHostPlatform = Platform::Windows;
#else
inline constexpr Platform kHostPlatform = Platform::Other;
#endif

// The candidate ports of one scan, in the order it tries them: the ports
// named on the command line, in their order, then the built-in simulator's
// port (if any), then the system's ports: on Windows COM1 to COM256, whether
// they exist or not; elsewhere `listedPorts`, sorted by name. A port that
// appears twice, also spelled differently ("ttyUSB0" and "/dev/ttyUSB0",
// "com3" and "COM3"), is tried once, where it first appears. At most 256: the
// end of the system's part gives way.
//
// Every candidate that `listedPorts` holds in any spelling carries what the
// listing says of it (description, USB identity) under the candidate's own
// name; the others have their names alone.
std::vector<PortInfo> candidatePorts(Platform platform,
                                     const std::vector<std::string>& commandLinePorts,
                                     const std::string& simulatorPort,
                                     const std::vector<PortInfo>& listedPorts);

// The candidates in the command line's order, which spends no handshake on a
// silent port before a likely one: the ports named on the command line, the
// simulator's port, `rememberedPort` (the one that answered last time; may
// be empty), the system's ports with a USB identity, then the others, each
// of the system's groups sorted by name. The same merging and limit as
// above; the windows keep the order above.
std::vector<PortInfo> preferredPorts(Platform platform,
                                     const std::vector<std::string>& commandLinePorts,
                                     const std::string& simulatorPort,
                                     const std::string& rememberedPort,
                                     const std::vector<PortInfo>& listedPorts);

// The same candidates by name alone.
std::vector<std::string> candidatePorts(Platform platform,
                                        const std::vector<std::string>& commandLinePorts,
                                        const std::string& simulatorPort,
                                        const std::vector<std::string>& listedPorts);

// "0451:BC01", or "0451:BC01:SERIAL" with a serial number: how a USB
// adapter is named on the command line (--usb) and in the port lists.
std::string usbIdentityText(std::uint16_t vendorId, std::uint16_t productId,
                            const std::optional<std::string>& serialNumber);

// How a port is listed for the user to choose it: its display name, the
// system's description and its USB identity where known,
// "ttyUSB0 - FT232R USB UART (0403:6001:A9X1)".
std::string portLabel(const PortInfo& port);

}  // namespace orv::link
