// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTest>
#include <string>
#include <vector>

#include "link/frame.h"
#include "link/link.h"
#include "recording_prompts.h"
#include "sim/sim_bus.h"

namespace orv::test {

// A link open on one in-memory simulated EVM on a manual clock, as after a
// detection, with nothing sent to it yet.
struct ConnectedEvm {
    static constexpr const char* kPort = "COM1";

    explicit ConnectedEvm(sim::EvmConfig config = {}, sim::Wire wire = sim::Wire::Instant)
        : evm(bus.addEvm(kPort, std::move(config), wire)) {
        if (!link.OpenPort(1)) {
            qFatal("the simulated EVM does not open");
        }
        link.setEvmType(1);
    }

    // The frames sent with command `command`, in order.
    std::vector<link::Frame> framesOf(link::Command command) const {
        std::vector<link::Frame> found;
        for (const link::Frame& frame : evm.frames()) {
            if (frame[2] == static_cast<std::uint8_t>(command)) {
                found.push_back(frame);
            }
        }
        return found;
    }

    seams::ManualClock clock;
    sim::SimBus bus{clock};
    sim::EvmModel& evm;
    RecordingPrompts prompts;
    link::Link link{{kPort}, bus.factory(), clock};
};

}  // namespace orv::test
