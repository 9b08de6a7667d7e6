// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>
#include <vector>

#include "commands/command_table.h"
#include "commands/keyed_options.h"
#include "commands/values.h"

namespace orv::python {

// The values a caller hands the module, read by the type the command table
// gives them (commands/values.h), as Python objects, never as text: then
// checked by that type's check, which refuses in the command line's words.

// A bool, Python's or numpy's: a yes or a no, never a number here (numpy's
// still answers operator.index).
bool isBool(pybind11::handle value);

// A value of `type` as the Python parameter `parameter` handed it, with the
// text the command line would show for it: by the type's kind,
// - Count, NumberChoice: an integer of any type (int, numpy's of every
//   width, anything with __index__) by operator.index, its decimal digits
//   shown (one beyond 64 bits is no whole number the check takes);
// - Number, Duration (seconds): such an integer, or a float (Python's,
//   numpy's, anything with __float__), shown as Python writes it ("2.5",
//   "-1.0", "inf");
// - CountList, NumberList: a sequence of those (or one alone), shown
//   comma-separated ("1,8,64");
// - Choice: a str; ReadFile, WriteFile, Folder: a str or a path (os.fspath);
// - Flag: a bool, Python's or numpy's.
// Anything else, a bool where a number is due and a float where an integer
// is due among it, is a TypeError naming `parameter` and what is due.
// Registers and Fields are read by CommandCall::named.
struct Given {
    commands::Value value;
    std::string shown;
};
Given givenValue(const commands::ValueType& type, pybind11::handle value,
                 std::string_view parameter);

// The same for the values where the EVM is looked for (open(), scan()),
// which the command table's rows do not hold: an integer of any type (a
// seed), a str (usb), a str or a path (a port).
Given givenInteger(pybind11::handle value, std::string_view parameter);
std::string givenWord(pybind11::handle value, std::string_view parameter);
std::string givenPath(pybind11::handle value, std::string_view parameter);

// A refusal of the command layer as a ValueError with its text exactly.
[[noreturn]] void refuse(const commands::Refusal& refusal);

// One call of a command row read by type: its options struct from the row's
// start, each value given checked and set as the command line sets it
// (commands::setChecked), then the checks of the options together. A
// refusal is a ValueError; a wrong type a TypeError, before any check.
class CommandCall {
public:
    explicit CommandCall(std::string_view command);

    // The option keyed `key` ("count", "vref") from the Python parameter
    // `parameter`; None leaves it as the row starts it. A Flag given True is
    // set, False left out.
    CommandCall& option(std::string_view key, pybind11::handle value, std::string_view parameter);
    // The row's argument from the Python parameter `parameter`: a value as
    // `givenValue` reads it (a file, a calibration's kind).
    CommandCall& argument(pybind11::handle value, std::string_view parameter);
    // write's registers or set's fields from keyword arguments: each value
    // an integer of any type for a register (a bool, a float or a str is a
    // TypeError); for a field the type its kind takes (fieldValue below).
    CommandCall& named(const pybind11::kwargs& values);

    // The options, after the checks of the options given together (a needed
    // one, two that exclude each other, the row's own check).
    const commands::CommandOptions& checked();
    // The options as set so far, without those checks: for a call that
    // takes only part of a row (blocks(): log without its trend file).
    const commands::CommandOptions& unchecked() { return options_.options(); }

private:
    commands::KeyedOptions options_;
};

}  // namespace orv::python
