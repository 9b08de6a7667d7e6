// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/samples.h"

#include "numbers/parse.h"

namespace orv::converter {

void BuildSampleList(std::span<const std::uint8_t> block, int count, SampleList& list) {
    list.clear();
    list.reserve(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) {
        // Item k starts kItemSize * k bytes in, so item 2 starts at byte 8. Only its three value
        // bytes are read; the fourth, the check byte, is passed over.
        const std::uint8_t* item = block.data() + kItemSize * k;
        list.push_back(sampleValue(item[0], item[1], item[2]));
    }
}

// The count is the number its leading digits make; none is 0.
std::optional<DataCount> parseDataCount(std::string_view text) {
    // find_first_not_of gives npos when every character is a digit, and substr then keeps the
    // whole text: "100 " gives "100", "4.5" gives "4", "-5" gives "".
    const std::string_view digits = text.substr(0, text.find_first_not_of("0123456789"));
    // No leading digit counts as 0, so it takes the default below. An empty value from digitsValue
    // makes the whole result empty.
    const auto value = digits.empty() ? std::optional<std::int64_t>(0)
                                      : numbers::digitsValue(digits, kMaxDataCount);
    if (!value) {
        return std::nullopt;
    }
    // Both 0 and no digits land here. The default count is returned with defaulted set, so the
    // field is to show it.
    if (*value == 0) {
        return DataCount{kDefaultDataCount, true};
    }
    return DataCount{static_cast<int>(*value), false};
}

}  // namespace orv::converter
