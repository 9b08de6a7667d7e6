// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulator_choice.h"

#include <string>

#include "cli/option_values.h"
#include "commands/session.h"
#include "errors.h"

namespace py = pybind11;

namespace orv::python {

cli::SimulatorChoice simulatorChoice(bool simulate, bool instant, py::handle seed) {
    if (!simulate && (instant || !seed.is_none())) {
        raiseForExit(cli::exit_code::kBadCommandLine,
                     "simulate_instant and simulate_seed choose the simulated EVM of "
                     "simulate=True");
    }
    cli::SimulatorChoice choice;
    choice.instant = instant;
    if (seed.is_none()) {
        return choice;
    }
    // A bool is no seed; any other integer type reads as its digits, the
    // rest as its str(), which the reader refuses in its own words.
    std::string text = py::str(seed);
    if (PyIndex_Check(seed.ptr()) && !py::isinstance<py::bool_>(seed)) {
        const auto index = py::reinterpret_steal<py::object>(PyNumber_Index(seed.ptr()));
        if (!index) {
            throw py::error_already_set();
        }
        text = py::str(index);
    }
    try {
        choice.seed = cli::noiseSeed(text);
    } catch (const cli::Refusal& refusal) {
        raiseForExit(cli::exit_code::kBadCommandLine, refusal.text);
    }
    return choice;
}

}  // namespace orv::python
