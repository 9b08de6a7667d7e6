// SPDX-License-Identifier: GPL-3.0-or-later
#include "json_objects.h"

namespace py = pybind11;

namespace orv::python {

py::object pythonOf(const commands::Json& json) {
    switch (json.type()) {
        case commands::Json::value_t::null:
        case commands::Json::value_t::discarded:
            return py::none();
        case commands::Json::value_t::boolean:
            return py::bool_(json.get<bool>());
        case commands::Json::value_t::number_integer:
            return py::int_(json.get<std::int64_t>());
        case commands::Json::value_t::number_unsigned:
            return py::int_(json.get<std::uint64_t>());
        case commands::Json::value_t::number_float:
            return py::float_(json.get<double>());
        case commands::Json::value_t::string:
            return py::str(json.get_ref<const std::string&>());
        case commands::Json::value_t::binary:
            return py::bytes(std::string(json.get_binary().begin(), json.get_binary().end()));
        case commands::Json::value_t::array: {
            py::list list;
            for (const commands::Json& item : json) {
                list.append(pythonOf(item));
            }
            return list;
        }
        case commands::Json::value_t::object: {
            py::dict dict;
            for (const auto& [key, value] : json.items()) {
                dict[py::str(key)] = pythonOf(value);
            }
            return dict;
        }
    }
    return py::none();
}

}  // namespace orv::python
