// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/item_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "converter/collect.h"
#include "converter/samples.h"
#include "link/link.h"

using namespace orv::link;

namespace orv::converter {

namespace {

using Seconds = std::chrono::duration<double>;

}  // namespace

ItemStream::ItemStream(Link& link, int count, double rateSps)
    : link_(link),
      rateSps_(rateSps > 0.0 ? rateSps : std::numeric_limits<double>::infinity()),
      owed_(kItemSize * static_cast<std::size_t>(std::max(count, 0))) {
    // Below the wire's pace an item is a batch: a stop then finds no item
    // read ahead of what was handed out, and the wait counts what is left.
    const double perItem = collectionSeconds(1, rateSps_);
    const bool wirePaced = perItem <= wireSeconds(static_cast<double>(kItemSize));
    const auto items =
        wirePaced ? static_cast<std::size_t>(Seconds(kBatchTime).count() / perItem) : 1;
    batchBytes_ = kItemSize * std::clamp<std::size_t>(items, 1, kCapacity / kItemSize);
}

int ItemStream::next(std::span<std::uint8_t, 4> item) {
    // A port lost or closed since the last item ends the block there, as a
    // read of it would, whatever was read ahead.
    if (!link_.isOpen()) {
        return lost_ ? link_status::kDeviceNotConnected : link_status::kInvalidHandle;
    }
    if (held() < kItemSize) {
        if (const int status = fill(); status != link_status::kSuccess) {
            return status;
        }
    }
    std::memcpy(item.data(), buffer_.data() + begin_, kItemSize);
    begin_ += kItemSize;
    return link_status::kSuccess;
}

// Reads until a whole item is held. While the block streams (an earlier
// read took bytes) the reader has just taken all there was, so it first
// sleeps until all but the last item of a batch are due, then reads,
// waiting for the rest. The first time, the first read wakes at the first
// byte; when fewer than an item have come by then, the reader sleeps until
// the rest of the batch is due. Either way one batch takes one pause.
int ItemStream::fill() {
    std::memmove(buffer_.data(), buffer_.data() + begin_, held());
    end_ = held();
    begin_ = 0;
    seams::Clock& clock = link_.clock();
    const auto deadline = clock.now() + Link::kReadTimeout;
    bool paused = false;
    // What the port held when a pause began: a pause is worth it when about
    // a batch came during it.
    std::optional<std::size_t> heldAtPause;
    if (streaming_ && !lost_ && fruitlessPauses_ < kMostFruitlessPauses) {
        // What the port holds already comes first: a board ahead of the
        // block's pace (one that buffered, an unpaced simulator) costs no
        // pause, and a paced one the pause for what is still missing. Item
        // by item (below the wire's pace) the read below is the only one.
        if (batchBytes_ > kItemSize) {
            takeWaiting();
        }
        const std::size_t want = std::min(batchBytes_, held() + owed_);
        const std::size_t missing = want > held() ? want - held() : 0;
        if (missing > kItemSize) {
            heldAtPause = held();
            pauseFor(missing - kItemSize, deadline);
            // What came during the pause, also when an item was held
            // before it: the pause is judged by it.
            takeWaiting();
        }
        paused = true;
    }
    while (held() < kItemSize) {
        if (lost_) {
            return link_status::kDeviceNotConnected;
        }
        if (!link_.isOpen()) {
            return link_status::kInvalidHandle;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock.now());
        if (owed_ == 0 || left.count() <= 0) {
            return link_status::kReadFault;
        }
        const std::size_t space = std::min(kCapacity - end_, owed_);
        const ReadResult result = link_.ReceiveAny(std::span(buffer_).subspan(end_, space), left);
        end_ += result.count;
        owed_ -= result.count;
        if (result.status == IoStatus::Lost) {
            lost_ = true;
        } else if (result.count > 0) {
            streaming_ = true;
            if (!paused && held() < kItemSize && fruitlessPauses_ < kMostFruitlessPauses) {
                heldAtPause = held();
                pauseFor(std::min(batchBytes_, held() + owed_) - held(), deadline);
                paused = true;
            }
        }
    }
    if (heldAtPause) {
        // A device whose bytes do not come on the link's clock (a simulated
        // EVM on a clock of its own) gives about an item a pause: after a
        // few such pauses the stream reads as the bytes come instead.
        const bool fruitful = held() - *heldAtPause >= batchBytes_ / 2;
        fruitlessPauses_ = fruitful ? 0 : fruitlessPauses_ + 1;
    }
    return link_status::kSuccess;
}

// One read that does not wait: what the port holds now, up to what the
// block still owes and the buffer takes.
void ItemStream::takeWaiting() {
    const std::size_t space = std::min(kCapacity - end_, owed_);
    if (space == 0 || !link_.isOpen()) {
        return;
    }
    const ReadResult result =
        link_.ReceiveAny(std::span(buffer_).subspan(end_, space), std::chrono::milliseconds(0));
    end_ += result.count;
    owed_ -= result.count;
    if (result.status == IoStatus::Lost) {
        lost_ = true;
    }
}

// The time `missing` bytes take at the block's pace: the whole items at the
// data rate or on the wire, the rest of a begun item on the wire. Rounded
// down to the clock's milliseconds, so the reader is never late for the
// last item; the read after the pause waits out what is left.
void ItemStream::pauseFor(std::size_t missing, std::chrono::steady_clock::time_point deadline) {
    const int items = static_cast<int>(missing / kItemSize);
    const double seconds = (items > 0 ? collectionSeconds(items, rateSps_) : 0.0) +
                           wireSeconds(static_cast<double>(missing % kItemSize));
    seams::Clock& clock = link_.clock();
    const auto pause =
        std::min(std::chrono::floor<std::chrono::milliseconds>(Seconds(seconds)),
                 std::chrono::floor<std::chrono::milliseconds>(deadline - clock.now()));
    if (pause.count() > 0) {
        clock.sleepFor(pause);
    }
}

}  // namespace orv::converter
