// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "link/frame.h"

namespace orv::sim {

// The ways the simulated EVM can misbehave, one at a time.
enum class FaultKind {
    None,
    NoAnswer,        // nothing at all, not even data items
    ShortReply,      // the answer loses its last byte (a reply has 2 of 3 bytes)
    LongReply,       // one extra byte after the answer
    WrongStatus,     // a three-byte reply with status 01
    WrongCheck,      // a three-byte reply whose check byte is one too high
    ExactReply,      // a three-byte reply replaced by `Fault::reply`
    FailingReset,    // the reset does nothing and answers 01 00 0A
    WrongHandshake,  // the handshake answers 00 00 F1
    BadChecksum,     // the data items at `Fault::items` carry a check byte one too high
    Slow,            // the answer starts `Fault::delay` after the frame
    SilentAfter,     // the data command sends `Fault::count` items, then nothing
    HangUpAfter,     // the data command sends `Fault::count` items, then hangs up;
                     // any other command hangs up instead of answering
    // A line or adapter that garbles answers, which a detection must not take for a busy board:
    Echo,       // every frame comes back byte for byte before its answer
    StrayByte,  // one stray byte (00) before every answer
    Split,      // an answer's first byte at once, the rest `Fault::delay` after the frame
    // Register writes that fail and calibrations answered late, for a run's writing back:
    RefusedWrite,     // the write-register frames numbered in `Fault::writes` answer status 01
    UnansweredWrite,  // the write-register frames numbered in `Fault::writes` get no answer
    LateCalibration,  // a calibration (03 to 07) is answered `Fault::delay` after its frame
    // A block not the one asked for: one item too many, or a byte too few.
    DuplicateItem,  // the data items at `Fault::items` are sent twice, the copy in a slot of its
                    // own
    DroppedByte,    // the data items at `Fault::items` lose their first byte
};

// A fault and the frames it applies to. Without a restriction it applies to
// every frame its kind can affect: the reply faults (WrongStatus, WrongCheck,
// ExactReply) leave the data command alone, the item faults (BadChecksum,
// SilentAfter, DuplicateItem, DroppedByte) touch only the data command, the
// write faults (RefusedWrite, UnansweredWrite) only register writes,
// LateCalibration only the calibrations. FailingReset and WrongHandshake are
// bound to their command whatever `command` says.
struct Fault {
    FaultKind kind = FaultKind::None;
    std::optional<link::Command> command{};  // only frames with this command code
    std::optional<std::uint8_t> address{};   // only register writes and reads of this address
    link::Reply reply{};                     // ExactReply
    // BadChecksum, DuplicateItem, DroppedByte: 0-based item indexes
    std::vector<std::size_t> items{};
    std::chrono::milliseconds delay{0};  // Slow, Split, LateCalibration
    std::size_t count = 0;               // SilentAfter, HangUpAfter: items sent first
    // RefusedWrite, UnansweredWrite: which write-register frames fail, from 1
    // in the order they arrive since the fault was set, counting only those
    // the restriction lets through. A failing write changes no register.
    std::vector<std::size_t> writes{};

    // Whether a frame that passed its checksum falls under the restriction.
    bool appliesTo(const link::Frame& frame) const {
        const auto code = static_cast<link::Command>(frame[2]);
        if (kind == FaultKind::None) {
            return false;
        }
        if (kind == FaultKind::FailingReset) {
            return code == link::Command::Reset;
        }
        if (kind == FaultKind::WrongHandshake) {
            return code == link::Command::Handshake;
        }
        if (command && *command != code) {
            return false;
        }
        const bool registerCommand =
            code == link::Command::WriteReg || code == link::Command::ReadReg;
        return !address || (registerCommand && *address == frame[3]);
    }
};

}  // namespace orv::sim
