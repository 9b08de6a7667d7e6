// SPDX-License-Identifier: GPL-3.0-or-later
#include "python_stop.h"

namespace py = pybind11;

namespace orv::python {

PythonStop::PythonStop(py::object progress)
    : callback_(std::move(progress)), hasCallback_(!callback_.is_none()), lastCheck_(Wall::now()) {}

bool PythonStop::stopAsked() {
    if (raised_) {
        return true;
    }
    const Wall::time_point now = Wall::now();
    if (now - lastCheck_ < kInterval) {
        return false;
    }
    lastCheck_ = now;
    py::gil_scoped_acquire locked;
    if (PyErr_CheckSignals() != 0) {
        raised_.emplace();  // fetches the handler's exception
    }
    return raised_.has_value();
}

void PythonStop::progress(std::size_t done, std::size_t total) {
    if (!hasCallback_ || raised_) {
        return;
    }
    const Wall::time_point now = Wall::now();
    if (called_ && done < total && now - lastCall_ < kInterval) {
        return;
    }
    called_ = true;
    lastCall_ = now;
    py::gil_scoped_acquire locked;
    try {
        callback_(done, total);
    } catch (py::error_already_set& error) {
        raised_.emplace(std::move(error));
    }
}

void PythonStop::raiseIfStopped() const {
    if (raised_) {
        throw *raised_;
    }
}

bool BlockView::keepGoing() {
    ++seen_;
    if (seen_ > settling_) {
        stop_.progress(seen_ - settling_, count_);
    }
    stop_.stopAsked();
    return true;
}

bool BlocksView::keepGoing() {
    stop_.stopAsked();
    return true;
}

bool SweepStopView::keepGoing() {
    stop_.stopAsked();
    return true;
}

}  // namespace orv::python
