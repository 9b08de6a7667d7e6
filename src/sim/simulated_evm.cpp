// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/simulated_evm.h"

namespace orv::sim {

namespace {

// Nothing reads its frames: it keeps none.
EvmConfig configWithoutFrameLog() {
    EvmConfig config;
    config.keepFrames = false;
    return config;
}

}  // namespace

SimulatedEvm::SimulatedEvm() : model_(bus_.addEvm(name_, configWithoutFrameLog())) {}

void SimulatedEvm::setRegisters(const Registers& registers) {
    for (std::size_t address = 0; address < registers.size(); ++address) {
        model_.setRegister(static_cast<std::uint8_t>(address), registers[address]);
    }
}

}  // namespace orv::sim
