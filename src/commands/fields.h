// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "converter/register_io.h"
#include "converter/registers.h"

namespace orv::commands {

// The register fields as the command line names them: the keys, kinds and
// words of the register table's kFields (converter/registers.h). Words are
// matched without regard to case and written as the table has them.

// What `set` changes: the code each field given is set to, by the field's
// place in kFields (for the MUX the whole byte).
struct FieldSettings {
    std::array<std::optional<int>, converter::kFields.size()> codes;
};

// The first of kFields of `kind`, which one of them has.
const converter::FieldInfo& fieldOf(converter::FieldKind kind);

// The word of `code` among `values`; empty for a code none has.
std::string_view wordOf(std::span<const converter::FieldValue> values, int code);

// The words of a field's values as offered: the words of a Words field, the
// gains ("1" ... "64"), the data rates ("2.5" ... "30000"), the inputs
// ("AIN0" ... "AINCOM").
std::vector<std::string> valueWords(const converter::FieldInfo& field);

// The keys of the fields `set` takes, in order: "mux", "gain", ...
std::vector<std::string> settableKeys();

// Sets field `name` ("gain", without regard to case) to its word `text`
// ("8") in `settings`. An error text for an unknown field, a value out of
// range, two equal MUX channels (the window's own message) or a field given
// twice; empty when it was taken.
std::string setField(std::string_view name, std::string_view text, FieldSettings& settings);

// The writes that carry `settings` over the registers as read: only the
// registers a field lies in, each with its other bits as read, in address
// order.
std::vector<converter::RegisterWrite> fieldWrites(const FieldSettings& settings,
                                                  const converter::RegisterImage& read);

// Adds the write of register `name` (STATUS ... FSC2, without regard to
// case) with its byte `value`, which the user gave as `shown`; no value:
// `shown` is not a byte. An error text, or empty when it was taken.
std::string addRegisterWrite(std::string_view name, std::optional<std::uint8_t> value,
                             std::string_view shown, std::vector<converter::RegisterWrite>& writes);

// The command that makes `writes` by hand, its arguments as the command
// line's write takes them: "orvellin-cli write DRATE=F0 OFC0=00".
std::string writeCommandText(std::span<const converter::RegisterWrite> writes);

// A register's address by its name, without regard to case.
std::optional<std::uint8_t> registerAddress(std::string_view name);

// "AIN0,AIN1".
std::string muxText(std::uint8_t mux);

}  // namespace orv::commands
