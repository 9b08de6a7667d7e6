// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "link/serial_device.h"
#include "seams/clock.h"
#include "sim/sim_bus.h"

namespace orv::sim {

// The simulated EVM a program offers beside the real ports (the command
// line's --simulate, the Python module's simulate=True): one EVM with the
// simulator's default board behaviours on the paced wire, behind the port
// "SIM" of a bus of its own, on a clock of its own that moves only as its
// answers need. It keeps no log of the frames it receives. It must outlive
// the devices its factory makes.
class SimulatedEvm {
public:
    SimulatedEvm();
    SimulatedEvm(const SimulatedEvm&) = delete;
    SimulatedEvm& operator=(const SimulatedEvm&) = delete;

    // "SIM".
    const std::string& name() const { return name_; }
    // Devices that open the simulated EVM's port alone.
    link::SerialDeviceFactory factory() { return bus_.factory(); }

    // The converter's eleven registers, as a board keeps them while it is
    // powered: read when a program ends, given back when the next one
    // starts, so that the simulated EVM keeps its settings between runs. Set
    // as they are, read-only STATUS bits included; a reset still restores
    // the power-on values.
    const Registers& registers() const { return model_.registers(); }
    void setRegisters(const Registers& registers);

private:
    std::string name_ = "SIM";
    seams::ManualClock clock_;
    SimBus bus_{clock_};
    EvmModel& model_;
};

}  // namespace orv::sim
