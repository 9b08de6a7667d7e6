// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

namespace orv::fuzz {

// A place in 0..size-1 chosen by the input, so that the cuts a fuzz target
// makes vary with it.
inline std::size_t cutFor(std::string_view input, std::size_t size) {
    std::size_t hash = input.size();
    for (const char c : input) {
        hash = hash * 31 + static_cast<unsigned char>(c);
    }
    return hash % size;
}

}  // namespace orv::fuzz
