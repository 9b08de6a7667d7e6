// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/samples.h"

namespace orv::test {

// Every value from `low` to `high`, in steps of one.
inline converter::SampleList ramp(int low, int high) {
    converter::SampleList samples;
    for (int v = low; v <= high; ++v) {
        samples.push_back(v);
    }
    return samples;
}

}  // namespace orv::test
