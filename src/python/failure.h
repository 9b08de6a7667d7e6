// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <utility>

#include "errors.h"

namespace orv::python {

// A failure found while the GIL is released, where no Python exception can
// be raised: the command line's exit code for it (raiseForExit) and the
// tool's own message. kStateError stands for orvellin.Error itself (a
// closed EVM, a port already open).
struct Failure {
    static constexpr int kStateError = -1;
    int exitCode = kStateError;
    std::string message;
};

// Runs `work` with the GIL released, then raises what a Failure it threw
// stands for, once the GIL is held again. `work` must not touch Python
// objects except under a gil_scoped_acquire of its own.
template <class Work>
auto released(Work&& work) -> decltype(work()) {
    std::optional<Failure> failed;
    if constexpr (std::is_void_v<decltype(work())>) {
        {
            pybind11::gil_scoped_release unlocked;
            try {
                work();
            } catch (Failure& failure) {
                failed = std::move(failure);
            }
        }
        if (failed) {
            raiseForExit(failed->exitCode, failed->message);
        }
    } else {
        std::optional<decltype(work())> result;
        {
            pybind11::gil_scoped_release unlocked;
            try {
                result.emplace(work());
            } catch (Failure& failure) {
                failed = std::move(failure);
            }
        }
        if (failed) {
            raiseForExit(failed->exitCode, failed->message);
        }
        return std::move(*result);
    }
}

}  // namespace orv::python
