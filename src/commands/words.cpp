// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/words.h"

#include <algorithm>

namespace orv::commands {

namespace {

// Only ASCII 'A' to 'Z' change; every other byte, including each byte of a multi-byte UTF-8
// character, passes through as it is.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether `next` follows `name` in a run: the same stem, the final digit one
// higher.
bool follows(std::string_view name, std::string_view next) {
    // A one-character name has no stem, so it starts no run. Equal sizes mean "OFC9" then "OFC10"
    // do not follow, and '9' + 1 is ':', so no run passes 9.
    return name.size() > 1 && next.size() == name.size() && isDigit(name.back()) &&
           name.substr(0, name.size() - 1) == next.substr(0, next.size() - 1) &&
           next.back() == name.back() + 1;
}

}  // namespace

bool sameWord(std::string_view a, std::string_view b) {
    // The four-iterator form compares lengths too, so words of different lengths never match, even
    // when one begins the other.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lower(x) == lower(y); });
}

std::string lowerCase(std::string_view word) {
    std::string lowered(word);
    for (char& c : lowered) {
        c = lower(c);
    }
    return lowered;
}

std::string joined(std::span<const std::string> words, std::string_view separator,
                   std::string_view last) {
    std::string text;
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (k > 0) {
            // `last` goes only before the final word. One word gets no separator, and no words
            // give an empty text.
            text += k + 1 == words.size() ? last : separator;
        }
        text += words[k];
    }
    return text;
}

std::vector<std::string> withRuns(std::span<const char* const> names, std::string_view through) {
    constexpr std::size_t kShortestRun = 3;
    std::vector<std::string> listed;
    for (std::size_t first = 0; first < names.size();) {
        std::size_t end = first + 1;
        // The run grows while each name follows the one before it. For {"IO", "OFC0", "OFC1",
        // "OFC2"}, "IO" stops at once and "OFC0" reaches end = 4.
        while (end < names.size() && follows(names[end - 1], names[end])) {
            ++end;
        }
        // Runs of two stay as their names: {"A1", "A2"} lists both.
        if (end - first >= kShortestRun) {
            listed.push_back(std::string(names[first]) + std::string(through) + names[end - 1]);
        } else {
            listed.insert(listed.end(), names.begin() + first, names.begin() + end);
        }
        // Each name lands in exactly one entry, in its given order.
        first = end;
    }
    return listed;
}

}  // namespace orv::commands
