// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace orv::python {

// Adds orvellin.Error, EvmError (the EVM failed: a time-out, a wrong reply,
// a bad item check byte) and NoEvmError (none found) to `m`, both derived
// from Error.
void bindErrors(pybind11::module_& m);

// Raises, with the tool's own `message`, what the command line's exit code
// `exitCode` stands for: 1 EvmError, 2 ValueError, 3 NoEvmError, 4 OSError,
// anything else Error.
[[noreturn]] void raiseForExit(int exitCode, const std::string& message);

// Raises orvellin.Error with `message` (a closed EVM, a port already open).
[[noreturn]] void raiseError(const std::string& message);

}  // namespace orv::python
