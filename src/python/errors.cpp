// SPDX-License-Identifier: GPL-3.0-or-later
#include "errors.h"

namespace py = pybind11;

namespace orv::python {

namespace {

// The types live as long as the interpreter holds the module; they are
// never released, so that no destructor runs after the interpreter ends.
PyObject* error = nullptr;
PyObject* evmError = nullptr;
PyObject* noEvmError = nullptr;

PyObject* newType(py::module_& m, const char* name, PyObject* base, const char* doc) {
    const std::string qualified = std::string("orvellin.") + name;
    PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, base, nullptr);
    if (type == nullptr) {
        throw py::error_already_set();
    }
    m.add_object(name, py::handle(type));
    return type;
}

[[noreturn]] void raise(PyObject* type, const std::string& message) {
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}

}  // namespace

void bindErrors(py::module_& m) {
    error = newType(m, "Error", PyExc_Exception,
                    "Base of the errors of the EVM and of this module's own state (a closed "
                    "EVM, a port already open).");
    evmError = newType(m, "EvmError", error,
                       "The EVM failed: a time-out, a wrong reply, a bad item check byte. "
                       "The command line exits 1 for the same failure.");
    noEvmError = newType(m, "NoEvmError", error,
                         "No EVM answered on the ports tried, or the port given cannot be used "
                         "(missing, not a serial port, in use by another program), as the "
                         "message says. The command line exits 3 for the same failure.");
}

void raiseForExit(int exitCode, const std::string& message) {
    switch (exitCode) {
        case 1:
            raise(evmError, message);
        case 2:
            raise(PyExc_ValueError, message);
        case 3:
            raise(noEvmError, message);
        case 4:
            raise(PyExc_OSError, message);
        default:
            raise(error, message);
    }
}

void raiseError(const std::string& message) {
    raise(error, message);
}

}  // namespace orv::python
