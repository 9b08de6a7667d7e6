// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "converter/register_io.h"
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

// --- Writing back what a run changed ------------------------------------------

// A register a run wrote back that does not read as the run found it (on
// its keptBits): what it reads, or nothing when it could not be read.
struct RegisterLeft {
    RegisterAddress address = STATUS;
    std::uint8_t found = 0;
    std::optional<std::uint8_t> reads;
};

// How the registers a run changed were written back: every one reads as
// found, or those that do not.
struct WriteBack {
    std::vector<RegisterLeft> left;  // in the order written
    bool restored() const { return left.empty(); }
};

// Writes `found` (each register's value as a run found it) back, so that a
// run that changed them ends with the converter as it was, and reads each
// back to know it. First the port is read out: bytes still arriving (a
// calibration's answer after its time-out, the rest of a block) would
// otherwise be taken for the replies to the writes. With `awaitQuiet`
// (a run that ended early or failed) it is read until it has been quiet for
// one result's time at the slowest rate (link::kQuietTime); otherwise only
// what has arrived already, and on until quiet only when something had.
// The read-out ends at the latest after link::kBusyLimit, and `keepWaiting`
// runs between its reads (false ends it there). Then each write is sent,
// once more when the EVM does not confirm it, and each register written is
// read back, once more when its read fails, and compared with `found`; the
// port is read out until quiet before each second try. A
// write or read that failed twice is reported with its own message ("Write
// register 02 fail !", "Read Register Address 03 Failed !"); once the port
// has gone, nothing more is sent after the write that found it gone (and
// said so), and what is left reads as unread.
// `confirmed` runs for each write the EVM confirmed, as soon as it has.
WriteBack writeBack(link::Link& link, seams::Prompts& prompts, std::span<const RegisterWrite> found,
                    bool awaitQuiet, const std::function<bool()>& keepWaiting = {},
                    const std::function<void(RegisterAddress)>& confirmed = {});

// The registers left, for the user: "DRATE 03 (F0 found), OFC0 not read (00
// found)".
std::string registersLeftText(std::span<const RegisterLeft> left);

}  // namespace orv::converter
