// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pybind11/pybind11.h>

namespace orv::python {

// Adds _commands() to `m`: the command table as the module reads it, a dict
// a row ({"name", "summary", "changes_board", "argument", "options"}), the
// argument and each option as {"key", "kind"}, the kind the name of its
// value's kind ("count", "number", "choice", "read_file", ...).
void bindCommandTable(pybind11::module_& m);

}  // namespace orv::python
