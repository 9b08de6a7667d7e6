// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace orv::link {
class Link;
}  // namespace orv::link

namespace orv::converter {

// The items of one data command as they come off the port, read in batches:
// one read takes every byte the port holds, up to what the block still owes,
// and a reader that has caught up with the board sleeps on the link's clock
// until the next batch is due at the block's pace (the data rate or the
// wire, collectionSeconds) instead of waking for every byte: about one
// pause and one read a batch; for a device whose bytes do not come on the
// link's clock (a pause brings next to nothing) it stops pausing after a
// few tries and reads as the bytes come. A batch is what
// arrives in about kBatchTime, so the caller is back within that to let its
// user interface run.
//
// Nothing is read beyond the block's bytes, so the next command's reply is
// never taken.
class ItemStream {
public:
    static constexpr std::chrono::milliseconds kBatchTime{16};

    // The `count` items (0 to 65535) of a data command just sent, made at
    // `rateSps` conversions a second (infinity when not known).
    ItemStream(link::Link& link, int count, double rateSps);

    // The next item, as Link::ReceiveBytes gives four bytes: 0 when it is in
    // `item`; 30 when its bytes did not all arrive within the read time-out,
    // counted from when this call began to wait for them; 1167 when the
    // device went away (the port is closed, and every later call says so
    // again); 6 when no port is open, also when the port was lost or closed
    // since the last item (items read ahead are then not handed out).
    int next(std::span<std::uint8_t, 4> item);

    // Bytes read from the port and not yet handed out as items.
    std::size_t held() const { return end_ - begin_; }

private:
    int fill();
    void takeWaiting();
    void pauseFor(std::size_t missing, std::chrono::steady_clock::time_point deadline);

    static constexpr std::size_t kCapacity = 4096;

    link::Link& link_;
    double rateSps_;
    std::size_t owed_;        // bytes of the block not yet read from the port
    std::size_t batchBytes_;  // what arrives in about kBatchTime, whole items
    std::array<std::uint8_t, kCapacity> buffer_{};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool lost_ = false;
    bool streaming_ = false;  // bytes of the block have come
    // Pauses in a row after which less than half a batch had come; at
    // kMostFruitlessPauses the stream stops pausing for the rest of the
    // block.
    static constexpr int kMostFruitlessPauses = 3;
    int fruitlessPauses_ = 0;
};

}  // namespace orv::converter
