// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/keyed_options.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace orv::commands {

KeyedOptions::KeyedOptions(const CommandRow& row) : row_(row), options_(row.runner.start()) {}

void KeyedOptions::setArgument(const Value& value, std::string_view shown) {
    if (!row_.argument) {
        throw std::invalid_argument(std::string(row_.name) + " takes no argument");
    }
    setChecked(row_, options_, value, shown);
}

void KeyedOptions::set(std::string_view key, const Value& value, std::string_view shown) {
    const OptionUse* use = optionKeyed(row_, key);
    if (!use) {
        throw std::invalid_argument(std::string(row_.name) + " has no option keyed " +
                                    std::string(key));
    }
    if (use->refused && use->refused(options_)) {
        throw Refusal(std::string(key) + " does not apply to " + std::string(row_.name) +
                      (row_.refusalNote.empty() ? "" : " " + std::string(row_.refusalNote)));
    }
    setChecked(*use, options_, value, shown);
    if (std::find(given_.begin(), given_.end(), use) == given_.end()) {
        given_.push_back(use);
    }
}

const CommandOptions& KeyedOptions::checked() const {
    checkTogether(row_, given_, options_);
    return options_;
}

}  // namespace orv::commands
