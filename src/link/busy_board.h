// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "link/link.h"

namespace orv::link {

// A board that accepted a data block sends every result of it whatever the
// host does, also after the program that asked for it has ended: a
// handshake sent meanwhile is answered only after the last result (a USB
// serial board) or lost (a plain UART). So before its handshake a detection
// lets such a block run out.

// One result at the slowest data rate (2.5 SPS, 0.4 s) and its four bytes
// on the wire (115200 baud, ten bits a byte), rounded up: a port quiet this
// long has no block streaming.
inline constexpr std::chrono::milliseconds kQuietTime{401};

// How long a detection waits for a busy board unless told otherwise.
inline constexpr std::chrono::milliseconds kBusyLimit{60000};

// What the caller of a detection lets it do while a board is busy: how
// long to wait at most for the port to go quiet (counted from the first
// sign of a block), what to show when the wait begins, and what to run
// while it lasts.
struct BusyWait {
    std::chrono::milliseconds limit = kBusyLimit;
    // Runs once for a port whose bytes are found to be results, before the
    // wait for its quiet goes on: the text to show (stillSendingText).
    std::function<void(const std::string& text)> onWaiting = {};
    // Runs after every read of the wait, so that a window stays alive; false
    // ends the detection at once and without a word (its window is closing).
    std::function<bool()> keepWaiting = {};
};

// "The EVM is still sending results; waiting up to 60 s for it to finish":
// the seconds rounded up.
std::string stillSendingText(std::chrono::milliseconds limit);

// Shown instead of "Can't find ... !" when a board was still sending
// results at the limit.
std::string busyBoardText();

enum class PortAnswer {
    Answered,     // 00 00 F0: the EVM listens
    NotAnswered,  // silence, a wrong answer, bytes that are no results, the device gone
    Busy,         // still sending results when the limit came
    Cancelled,    // keepWaiting said no
};

// The handshake (00 00 F0) on the open port, once the port is quiet. Bytes
// already waiting, or an answer to the first handshake that is not a plain
// one, make it read the port out until it has been quiet for kQuietTime,
// for as long as what arrives can be a data block's results (four-byte
// items whose check byte is the sum of the other three) and the limit
// allows, and then ask again. The answer to a handshake sent to a quiet port
// decides: anything but 00 00 F0 within the read time-out (a wrong answer,
// the frame echoed, a stray byte, a reply late or split past the time-out)
// passes the port over. So a port without a busy board costs at most two
// handshakes and one quiet time; a silent one costs the read time-out. The
// port stays open whatever the answer.
PortAnswer handshakeWhenQuiet(Link& link, int typeCode, const BusyWait& busy);

}  // namespace orv::link
