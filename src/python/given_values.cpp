// SPDX-License-Identifier: GPL-3.0-or-later
#include "given_values.h"

namespace py = pybind11;

namespace orv::python {

bool isBool(py::handle value) {
    if (py::isinstance<py::bool_>(value)) {
        return true;
    }
    // numpy is there: the blocks' arrays are its own.
    const py::object numpyBool = py::module_::import("numpy").attr("bool_");
    return py::isinstance(value, numpyBool);
}

std::optional<std::string> integerText(py::handle value) {
    if (!PyIndex_Check(value.ptr()) || isBool(value)) {
        return std::nullopt;
    }
    const py::object integer = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!integer) {
        throw py::error_already_set();
    }
    return py::str(integer).cast<std::string>();
}

std::optional<double> realValue(py::handle value) {
    if (PyIndex_Check(value.ptr()) || isBool(value) || py::isinstance<py::str>(value) ||
        !py::hasattr(value, "__float__")) {
        return std::nullopt;
    }
    return py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>();
}

}  // namespace orv::python
