// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pybind11/pybind11.h>

#include "commands/register_report.h"

namespace orv::python {

// A JSON document of the command line as the Python value json.loads would
// give for its text: objects as dicts in their keys' order, arrays as lists,
// null as None; integers stay int, doubles float (the same double). The
// GIL must be held.
pybind11::object pythonOf(const commands::Json& json);

}  // namespace orv::python
