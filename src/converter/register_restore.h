// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "converter/registers.h"
#include "seams/prompts.h"

namespace orv::link {
class Link;
}  // namespace orv::link

namespace orv::converter {

// A register image written back to a converter that lost it (a board
// unplugged and plugged in again starts with its power-on values), then
// read back and compared, so that whoever held the image carries on with
// the converter as it was.

// The bits of register `address` that hold what was written, `written`
// being the byte written: STATUS but its identity and data-ready bits,
// ADCON but its bit 7, IO but the levels of the pins `written` makes
// inputs (those read the pins); every bit of the others. The rest are the
// converter's own and may read otherwise.
std::uint8_t keptBits(RegisterAddress address, std::uint8_t written);

struct RegisterRestore {
    enum class Outcome {
        Restored,  // every register reads back as written (keptBits)
        Differs,   // read back whole, but some read otherwise
        Failed,    // a write or a read failed, and was reported
    };
    Outcome outcome = Outcome::Failed;
    RegisterImage written{};
    RegisterImage read{};                    // as read back; whole unless Failed
    std::vector<RegisterAddress> differing;  // in address order
};

// Writes the eleven registers of `image` in address order, then reads the
// eleven back (register_io.h: a write not confirmed or a read that fails
// is reported with its own message, and ends the sequence).
RegisterRestore restoreRegisters(link::Link& link, seams::Prompts& prompts,
                                 const RegisterImage& image);

// What a restore came to, after a board came back on `port` (as users see
// its name): "Reconnected on ttyUSB1: registers restored"; "Reconnected on
// ttyUSB1: registers differ from those written: MUX 01 (23 written)";
// "Reconnected on ttyUSB1: registers not restored".
std::string reconnectedText(const std::string& port, const RegisterRestore& restore);

}  // namespace orv::converter
