// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

namespace orv::python {

// The numbers a caller hands the module, read as Python reads them before
// the command line's readers take their text.

// A bool, Python's or numpy's: a yes or a no, never a number here (numpy's
// still answers operator.index).
bool isBool(pybind11::handle value);

// An integer of any type (int, numpy's integers, anything with __index__),
// by operator.index, as its decimal digits; nothing for a bool or anything
// that is not an integer (a float, a str).
std::optional<std::string> integerText(pybind11::handle value);

// A number that is not an integer (float, numpy's floating types, anything
// with __float__ that is not a str), as a double; nothing for a bool, an
// integer or anything else.
std::optional<double> realValue(pybind11::handle value);

}  // namespace orv::python
