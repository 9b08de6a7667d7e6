// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pybind11/pybind11.h>

namespace orv::python {

// Adds Evm and open() to `m`.
void bindEvm(pybind11::module_& m);

}  // namespace orv::python
