// SPDX-License-Identifier: GPL-3.0-or-later
#include "given_values.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "commands/fields.h"
#include "commands/session.h"
#include "commands/words.h"
#include "converter/registers.h"
#include "errors.h"

namespace py = pybind11;

using orv::commands::NamedValue;
using orv::commands::Value;
using orv::commands::ValueKind;

namespace orv::python {

bool isBool(py::handle value) {
    if (py::isinstance<py::bool_>(value)) {
        return true;
    }
    // numpy is there: the blocks' arrays are its own.
    const py::object numpyBool = py::module_::import("numpy").attr("bool_");
    return py::isinstance(value, numpyBool);
}

void refuse(const commands::Refusal& refusal) {
    raiseForExit(commands::exit_code::kBadCommandLine, refusal.text);
}

namespace {

[[noreturn]] void wrongType(std::string_view parameter, std::string_view due, py::handle value) {
    const std::string type = py::type::of(value).attr("__name__").cast<std::string>();
    throw py::type_error(std::string(parameter) + ": " + std::string(due) + " is due, not " + type);
}

bool isInteger(py::handle value) {
    return PyIndex_Check(value.ptr()) && !isBool(value);
}

bool isReal(py::handle value) {
    return !PyIndex_Check(value.ptr()) && !isBool(value) && !py::isinstance<py::str>(value) &&
           !py::isinstance<py::bytes>(value) && py::hasattr(value, "__float__");
}

// operator.index of an integer: the Python int.
py::int_ indexOf(py::handle value) {
    const auto index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!index) {
        throw py::error_already_set();
    }
    return py::int_(index);
}

// A whole number, or none beyond 64 bits.
std::optional<std::int64_t> wholeOf(const py::int_& integer) {
    int overflow = 0;
    const long long whole = PyLong_AsLongLongAndOverflow(integer.ptr(), &overflow);
    if (overflow != 0) {
        return std::nullopt;
    }
    if (whole == -1 && PyErr_Occurred()) {
        throw py::error_already_set();
    }
    return static_cast<std::int64_t>(whole);
}

// An integer as a real number: one beyond the doubles is infinite, as the
// command line reads its digits.
double realOfInteger(const py::int_& integer) {
    const double real = PyLong_AsDouble(integer.ptr());
    if (real == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        return PyObject_RichCompareBool(integer.ptr(), py::int_(0).ptr(), Py_LT) == 1
                   ? -std::numeric_limits<double>::infinity()
                   : std::numeric_limits<double>::infinity();
    }
    return real;
}

double floatOf(py::handle value) {
    return py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>();
}

std::string shownFloat(double real) {
    return py::repr(py::float_(real)).cast<std::string>();
}

// A number where a count is due (`whole`) or a real number: the value and
// its text.
Given numberGiven(py::handle value, bool whole, std::string_view parameter) {
    if (isInteger(value)) {
        const py::int_ integer = indexOf(value);
        std::string shown = py::str(py::handle(integer)).cast<std::string>();
        if (const auto exact = wholeOf(integer)) {
            return {*exact, std::move(shown)};
        }
        return {whole ? Value() : Value(realOfInteger(integer)), std::move(shown)};
    }
    if (!whole && isReal(value)) {
        const double real = floatOf(value);
        return {real, shownFloat(real)};
    }
    wrongType(parameter, whole ? "an integer" : "a number", value);
}

Given listGiven(py::handle value, bool whole, std::string_view parameter) {
    // Owned: a sequence's items may be made as it is iterated (numpy's).
    std::vector<py::object> items;
    if (py::isinstance<py::str>(value) || !py::isinstance<py::iterable>(value)) {
        items.push_back(py::reinterpret_borrow<py::object>(value));
    } else {
        for (const py::handle item : value) {
            items.push_back(py::reinterpret_borrow<py::object>(item));
        }
    }
    std::vector<double> numbers;
    std::string shown;
    for (const py::object& item : items) {
        const Given number = numberGiven(item, whole, parameter);
        if (const auto* exact = std::get_if<std::int64_t>(&number.value)) {
            numbers.push_back(static_cast<double>(*exact));
        } else if (const auto* real = std::get_if<double>(&number.value)) {
            numbers.push_back(*real);
        } else {
            numbers.push_back(realOfInteger(indexOf(item)));
        }
        shown += (shown.empty() ? "" : ",") + number.shown;
    }
    return {numbers, shown};
}

Given textGiven(py::handle value, std::string_view parameter) {
    if (!py::isinstance<py::str>(value)) {
        wrongType(parameter, "a str", value);
    }
    std::string text = value.cast<std::string>();
    return {text, text};
}

Given pathGiven(py::handle value, std::string_view parameter) {
    if (!py::isinstance<py::str>(value) && !py::isinstance<py::bytes>(value) &&
        !py::hasattr(value, "__fspath__")) {
        wrongType(parameter, "a str or a path", value);
    }
    std::string path = py::module_::import("os").attr("fspath")(value).cast<std::string>();
    return {path, path};
}

// A register's byte: an integer of any type; one beyond a byte is held as
// the hexadecimal text the command line would show ("0x100"), which the
// check refuses.
NamedValue::Held registerByte(py::handle value, std::string_view parameter) {
    if (!isInteger(value)) {
        wrongType(parameter, "an integer", value);
    }
    const py::int_ integer = indexOf(value);
    if (const auto exact = wholeOf(integer); exact && *exact >= 0 && *exact <= 0xFF) {
        return *exact;
    }
    return py::module_::import("builtins").attr("hex")(integer).cast<std::string>();
}

const converter::FieldInfo* settableField(std::string_view key) {
    for (const converter::FieldInfo& field : converter::kFields) {
        if (field.settable && commands::sameWord(field.key, key)) {
            return &field;
        }
    }
    return nullptr;
}

// A field's setting by the field's kind: the inputs a str ("AIN2,AIN3") or
// two of them; the gain an integer; the data rate a number; a field of
// words a str, a bool for its words of code 1 and 0 ("on", "off"), or a
// number (the sensor's 0.5, 2, 10; 0 the word of code 0). A field none of
// these takes anything a str, an integer or a float, which its check
// refuses by name.
NamedValue::Held fieldValue(const converter::FieldInfo* field, py::handle value,
                            std::string_view parameter) {
    using converter::FieldKind;
    const FieldKind kind = field ? field->kind : FieldKind::Number;
    if (py::isinstance<py::str>(value) && kind != FieldKind::Gain && kind != FieldKind::DataRate) {
        return value.cast<std::string>();
    }
    if (kind == FieldKind::Inputs) {
        if (!py::isinstance<py::tuple>(value) && !py::isinstance<py::list>(value)) {
            wrongType(parameter, "a str or two of them", value);
        }
        std::string joined;
        for (const py::handle input : value) {
            joined += (joined.empty() ? "" : ",") + textGiven(input, parameter).shown;
        }
        return joined;
    }
    if (kind == FieldKind::Words && isBool(value)) {
        const int code = py::bool_(py::reinterpret_borrow<py::object>(value)) ? 1 : 0;
        return std::string(commands::wordOf(field->values, code));
    }
    const Given number = numberGiven(value, kind == FieldKind::Gain, parameter);
    if (const auto* exact = std::get_if<std::int64_t>(&number.value)) {
        if (kind == FieldKind::Words && *exact == 0) {
            return std::string(commands::wordOf(field->values, 0));
        }
        return *exact;
    }
    if (const auto* real = std::get_if<double>(&number.value)) {
        return *real;
    }
    return number.shown;
}

}  // namespace

Given givenValue(const commands::ValueType& type, py::handle value, std::string_view parameter) {
    switch (type.kind) {
        case ValueKind::Count:
        case ValueKind::NumberChoice:
            return numberGiven(value, true, parameter);
        case ValueKind::Number:
        case ValueKind::Duration:
            return numberGiven(value, false, parameter);
        case ValueKind::CountList:
            return listGiven(value, true, parameter);
        case ValueKind::NumberList:
            return listGiven(value, false, parameter);
        case ValueKind::Choice:
            return textGiven(value, parameter);
        case ValueKind::ReadFile:
        case ValueKind::WriteFile:
        case ValueKind::Folder:
            return pathGiven(value, parameter);
        case ValueKind::Flag:
            if (!isBool(value)) {
                wrongType(parameter, "a bool", value);
            }
            return {py::bool_(py::reinterpret_borrow<py::object>(value)).cast<bool>(), {}};
        case ValueKind::Registers:
        case ValueKind::Fields:
            break;
    }
    throw std::logic_error("named values are read by CommandCall::named");
}

Given givenInteger(py::handle value, std::string_view parameter) {
    return numberGiven(value, true, parameter);
}

std::string givenWord(py::handle value, std::string_view parameter) {
    return textGiven(value, parameter).shown;
}

std::string givenPath(py::handle value, std::string_view parameter) {
    return pathGiven(value, parameter).shown;
}

CommandCall::CommandCall(std::string_view command)
    : options_([command]() -> const commands::CommandRow& {
          const commands::CommandRow* row = commands::commandNamed(command);
          if (!row) {
              throw std::logic_error("no command " + std::string(command));
          }
          return *row;
      }()) {}

CommandCall& CommandCall::option(std::string_view key, py::handle value,
                                 std::string_view parameter) {
    const commands::OptionUse* use = commands::optionKeyed(options_.row(), key);
    if (!use) {
        throw std::logic_error(std::string(options_.row().name) + " has no option " +
                               std::string(key));
    }
    if (value.is_none()) {
        return *this;
    }
    const Given given = givenValue(*use->type, value, parameter);
    if (use->type->kind == ValueKind::Flag && !std::get<bool>(given.value)) {
        return *this;
    }
    try {
        options_.set(key, given.value, given.shown);
    } catch (const commands::Refusal& refusal) {
        refuse(refusal);
    }
    return *this;
}

CommandCall& CommandCall::argument(py::handle value, std::string_view parameter) {
    const Given given = givenValue(*options_.row().argument->type, value, parameter);
    try {
        options_.setArgument(given.value, given.shown);
    } catch (const commands::Refusal& refusal) {
        refuse(refusal);
    }
    return *this;
}

CommandCall& CommandCall::named(const py::kwargs& values) {
    const bool registers = options_.row().argument->type->kind == ValueKind::Registers;
    std::vector<NamedValue> named;
    for (const auto& [name, value] : values) {
        std::string key = py::str(name).cast<std::string>();
        if (registers) {
            named.push_back({key, registerByte(value, key)});
            continue;
        }
        const std::string parameter = key;
        std::replace(key.begin(), key.end(), '_', '-');
        named.push_back({key, fieldValue(settableField(key), value, parameter)});
    }
    try {
        options_.setArgument(named, {});
    } catch (const commands::Refusal& refusal) {
        refuse(refusal);
    }
    return *this;
}

const commands::CommandOptions& CommandCall::checked() {
    try {
        return options_.checked();
    } catch (const commands::Refusal& refusal) {
        refuse(refusal);
    }
}

}  // namespace orv::python
