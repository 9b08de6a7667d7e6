// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pybind11/pybind11.h>

namespace orv::python {

// Adds Port, ports() and scan() to `m`.
void bindPorts(pybind11::module_& m);

}  // namespace orv::python
