// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <vector>

#include "analysis/figures.h"
#include "capture/collected_block.h"
#include "converter/registers.h"
#include "seams/clock.h"

namespace orv::python {

// orvellin.Block: one block with everything it was collected with, the
// value collect(), blocks() and load() give. Never changed once made: its
// codes are handed to Python without a copy.
struct Block {
    capture::CollectedBlock collected;
    // What load() warned of, the settings given that override the file's
    // ("--gain 8 used; the file says 1"): figures() lists them first, as
    // orvellin-cli analyze does for the same file and flags.
    std::vector<std::string> warnings = {};
    // The settings load() took as defaults for a file that records none.
    analysis::Assumed assumed = {};
    // Read by load(): its warnings already say what the file lacks.
    bool loaded = false;
};

// Adds Block, load() and analyze() to `m`.
void bindBlock(pybind11::module_& m);

// {"STATUS": 0x30, "MUX": 0x01, ...}: all eleven registers by name, in
// address order. The GIL must be held.
pybind11::dict registersDict(const converter::RegisterImage& image);

// A time in UTC as a timezone-aware datetime.datetime. The GIL must be held.
pybind11::object utcDatetime(const seams::LocalTime& utc);

}  // namespace orv::python
