// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::commands {

// The words of the command line: compared without regard to case, and
// listed for the user. Numbers are read by numbers/parse.h.

// Case-blind comparison of ASCII words.
bool sameWord(std::string_view a, std::string_view b);

// `word` with its ASCII letters in lower case.
std::string lowerCase(std::string_view word);

// `words` joined by `separator`, the last two by `last`:
// joined({"1", "2", "4"}, ", ", " and ") is "1, 2 and 4".
std::string joined(std::span<const std::string> words, std::string_view separator,
                   std::string_view last);
inline std::string joined(std::span<const std::string> words, std::string_view separator) {
    return joined(words, separator, separator);
}

// `names` with every run of three or more that differ only in a final digit
// rising by one written as its first and last name with `through` between:
// {"IO", "OFC0", "OFC1", "OFC2"} and ".." give {"IO", "OFC0..OFC2"}.
std::vector<std::string> withRuns(std::span<const char* const> names, std::string_view through);

}  // namespace orv::commands
