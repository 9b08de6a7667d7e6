// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/simulated_evm.h"

namespace orv::sim {

SimulatedEvm::SimulatedEvm() {
    bus_.addEvm(name_);
}

}  // namespace orv::sim
