// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>

#include "link/link.h"

namespace orv::link {

// Finding a board that went away again, by the USB identity of the adapter
// it was on, under whatever name the system gives it when it comes back.
// Only the handshake is sent: the converter keeps the settings it has, and
// the caller writes back what it held.

// How often a board that went away is looked for, and how long the command
// line's long run waits for it.
inline constexpr std::chrono::milliseconds kReconnectPollInterval{1000};
inline constexpr std::chrono::seconds kReconnectLimit{60};

// Whether `port` can be found again by its adapter: its vendor and product
// identifiers are known. A port known by its name alone cannot.
bool hasUsbIdentity(const PortInfo& port);

// Whether `port` is the adapter `home` was: both have a USB identity, with
// the same vendor, product and serial number (both without one counts as
// the same).
bool sameUsbIdentity(const PortInfo& home, const PortInfo& port);

// Lists the link's ports afresh and opens, of those with `home`'s USB
// identity, the first whose device answers the handshake (00 00 F0) alone;
// the link records `typeCode`. Returns its number (1-based), or -1 when
// `home` has no identity or no such port answers: then no port is open and
// the EVM type is as it was. Says nothing either way.
int reopenEvm(Link& link, const PortInfo& home, int typeCode);

// reopenEvm every kReconnectPollInterval on the link's clock until the board
// answers, `limit` has passed since the call, or `keepWaiting` (asked
// between tries) says no; -1 in the last two cases.
int awaitEvm(Link& link, const PortInfo& home, int typeCode, std::chrono::milliseconds limit,
             const std::function<bool()>& keepWaiting);

}  // namespace orv::link
