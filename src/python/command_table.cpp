// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_table.h"

#include <string_view>

#include "commands/command_table.h"

namespace py = pybind11;

using orv::commands::ValueKind;

namespace orv::python {

namespace {

std::string_view kindName(ValueKind kind) {
    switch (kind) {
        case ValueKind::Count:
            return "count";
        case ValueKind::Number:
            return "number";
        case ValueKind::Choice:
            return "choice";
        case ValueKind::NumberChoice:
            return "number_choice";
        case ValueKind::Duration:
            return "duration";
        case ValueKind::CountList:
            return "count_list";
        case ValueKind::NumberList:
            return "number_list";
        case ValueKind::ReadFile:
            return "read_file";
        case ValueKind::WriteFile:
            return "write_file";
        case ValueKind::Folder:
            return "folder";
        case ValueKind::Flag:
            return "flag";
        case ValueKind::Registers:
            return "registers";
        case ValueKind::Fields:
            return "fields";
    }
    return "";
}

py::dict valueEntry(std::string_view key, const commands::ValueType& type) {
    py::dict entry;
    entry["key"] = py::str(key.data(), key.size());
    const std::string_view kind = kindName(type.kind);
    entry["kind"] = py::str(kind.data(), kind.size());
    return entry;
}

py::str textOf(std::string_view text) {
    return py::str(text.data(), text.size());
}

py::list commandRows() {
    py::list rows;
    for (const commands::CommandRow& row : commands::commandTable()) {
        py::dict entry;
        entry["name"] = textOf(row.name);
        entry["summary"] = textOf(row.summary);
        entry["changes_board"] = row.changesBoard;
        entry["argument"] = row.argument
                                ? py::object(valueEntry(row.argument->key, *row.argument->type))
                                : py::object(py::none());
        py::list options;
        for (const commands::OptionUse& use : row.options) {
            options.append(valueEntry(use.key(), *use.type));
        }
        entry["options"] = options;
        rows.append(entry);
    }
    return rows;
}

}  // namespace

void bindCommandTable(py::module_& m) {
    m.def("_commands", &commandRows,
          "_commands() -> list[dict]\n\nThe commands of orvellin-cli, each a dict: name, "
          "summary, changes_board, argument ({key, kind} or None) and options ([{key, "
          "kind}]); orvellin._COMMAND_METHODS names the call of the module that runs each.");
}

}  // namespace orv::python
