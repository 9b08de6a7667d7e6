// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "characterise/noise_table.h"

namespace orv::characterise_view {

// A selection's plan as the sweep command takes it: each value set through
// the command's typed options and checked by their types, then the options
// checked together, so that the window refuses what the command line
// refuses, in the command line's words. Nothing chosen in a list, which no
// command line can say, is refused by the plan's own check ("no gain
// chosen").
struct SweepRequest {
    characterise::SweepPlan plan;        // as checked; the run's, when not refused
    std::optional<std::string> refusal;  // why the command refuses it: one line
};
SweepRequest sweepRequestOf(const characterise::SweepPlan& chosen);

}  // namespace orv::characterise_view
