// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "capture/capture.h"
#include "seams/clock.h"

namespace orv::capture {

// One block as its collection gave it, with everything it was collected
// with: the one value the chart, "Save File", the Analysis window and its
// "Save Capture", the command line's collect and analyze and a long run's
// step all take whole.
//
// It lives here, not beside the collection in converter/, because its
// writers (the capture, the text and raw pair) live here and must not need
// the link; the collection fills it, the windows and the command line
// reach it through the libraries they link already.
struct CollectedBlock {
    // The results and what they were collected with: `info.created` is the
    // collection's start in UTC to the millisecond, `info.port` the open
    // port's full name ("/dev/ttyUSB0", "COM7"), `info.registers` the
    // register image as last read or written when it started and
    // `info.scale` the gain, data rate and Vref. `info.tool` stays empty:
    // whoever writes a file names itself there.
    Capture capture;
    // The items exactly as they arrived, four bytes each, check bytes
    // included: four for every code.
    std::vector<std::uint8_t> items;
    // The same start in local time, as the data files' names and the
    // Analysis window's "Collected ..." give it, and on the clock's steady
    // time, which a long run stamps its rows from.
    seams::LocalTime startedLocal{};
    seams::Clock::TimePoint startedAt{};
    // How many of the first results may be the converter's filter settling
    // after a register write sent before the block (they may blend the old
    // input with the new): 0 when the collection dropped them itself or
    // nothing was written since the previous block. The chart and the
    // data files keep every result; figures leave these out.
    int settlingResults = 0;

    const std::vector<std::int32_t>& codes() const { return capture.codes; }
    bool empty() const { return capture.codes.empty(); }
};

}  // namespace orv::capture
