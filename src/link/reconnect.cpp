// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/reconnect.h"

#include <algorithm>

#include "link/commands.h"

namespace orv::link {

bool hasUsbIdentity(const PortInfo& port) {
    return port.usbVendorId.has_value() && port.usbProductId.has_value();
}

bool sameUsbIdentity(const PortInfo& home, const PortInfo& port) {
    // A home with a serial number never matches a port without one.
    return hasUsbIdentity(home) && port.usbVendorId == home.usbVendorId &&
           port.usbProductId == home.usbProductId && port.usbSerialNumber == home.usbSerialNumber;
}

int reopenEvm(Link& link, const PortInfo& home, int typeCode) {
    if (!hasUsbIdentity(home)) {
        return -1;
    }
    link.refreshPorts();
    for (int n = 1; n <= link.portCount(); ++n) {
        // Ports of another identity are skipped without being opened.
        if (!sameUsbIdentity(home, link.portInfo(n)) || !link.OpenPort(n)) {
            continue;
        }
        if (answeredPlainly(link, CommandFrame(typeCode, Command::Handshake))) {
            link.setEvmType(typeCode);
            return n;
        }
        // A port that opens but does not answer is closed, so a failed search leaves nothing open.
        link.ClosePort();
    }
    return -1;
}

int awaitEvm(Link& link, const PortInfo& home, int typeCode, std::chrono::milliseconds limit,
             const std::function<bool()>& keepWaiting) {
    if (!hasUsbIdentity(home)) {
        return -1;
    }
    seams::Clock& clock = link.clock();
    const auto deadline = clock.now() + limit;
    for (;;) {
        // The first try comes before any deadline check, so a limit of 0 still tries once.
        if (const int port = reopenEvm(link, home, typeCode); port > 0) {
            return port;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock.now());
        // keepWaiting is asked only after a failed try; an empty one means waiting until the
        // limit.
        if (left.count() <= 0 || (keepWaiting && !keepWaiting())) {
            return -1;
        }
        // The last sleep is cut to what is left, so with a 2500 ms limit the tries come at about
        // 0, 1000, 2000 and 2500 ms.
        clock.sleepFor(std::min(left, kReconnectPollInterval));
    }
}

}  // namespace orv::link
