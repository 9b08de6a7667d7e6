// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>
#include <vector>

#include "commands/command_table.h"
#include "commands/values.h"

namespace orv::commands {

// A command's options as a face that names each value by its option's key
// gives them (the windows' runs, Python's calls, MCP's tools): each value
// checked by its type as it is set, then all of them together by the row
// (checkTogether), so that the face refuses what the command line refuses,
// in the command line's words. Every check throws its Refusal.
class KeyedOptions {
public:
    // The options `row` starts from (its runner's), none given yet.
    explicit KeyedOptions(const CommandRow& row);

    // The value of the row's argument (write's registers, a file), which
    // the face shows as `shown`; set first, since whether an option applies
    // may depend on it. A row without one: std::invalid_argument.
    void setArgument(const Value& value, std::string_view shown);

    // The value of the option keyed `key` ("count", "no_calibrate"), which
    // the face shows as `shown` ("8", "1,8,64"). An option that does not
    // apply given the argument is refused ("count does not apply to analyze
    // with a file"). A key the row does not have is the caller's mistake:
    // std::invalid_argument (a face that takes keys from outside asks
    // `optionKeyed` first).
    void set(std::string_view key, const Value& value, std::string_view shown);

    // The options as set so far, for what the face holds that no value of
    // the command line can say (a window's list with nothing chosen), which
    // the row's own check then judges.
    CommandOptions& options() { return options_; }

    // The options given, checked together: a needed one missing, two that
    // exclude each other, the row's own check (sweep's plan).
    const CommandOptions& checked() const;

    const CommandRow& row() const { return row_; }

private:
    const CommandRow& row_;
    CommandOptions options_;
    std::vector<const OptionUse*> given_;
};

}  // namespace orv::commands
