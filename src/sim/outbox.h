// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "sim/reaction.h"

namespace orv::sim {

// The EVM's bytes on their way to the tool, each with the moment it is on the
// wire, for a transport to hand out when they are due. Time is whatever clock
// the transport runs on.
//
// A reaction starts `delay` after it was posted, but not before the previous
// one has finished. Instant bytes are all due at the start; paced byte i goes
// on the wire at start + pacedOffset(i) and is due, arrived whole, one byte
// time later, and the reaction finishes as its last byte arrives. Paced data
// items with a conversion rate wait for their conversions as well: item k is
// converted k + 1 periods after the start, so its first byte goes on the
// wire then or when the wire is free, whichever is later (computed from the
// index, never summed). A hang-up is due when its reaction finishes and every
// byte before it has been taken; whatever is posted after a hang-up is
// dropped. Data items start no sooner than the converter is free of a
// calibration: `converterBusy` after the calibration's answer is out.
class Outbox {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    explicit Outbox(Wire wire) : wire_(wire) {}

    void post(TimePoint now, std::vector<Reaction> reactions);

    // The bytes due at `now` that have not been taken, in order. They may be
    // only the first part of what is due; take them and ask again.
    std::span<const std::uint8_t> due(TimePoint now);
    void take(std::size_t count);

    // Takes everything due at `now`; later bytes stay on their way.
    void dropDue(TimePoint now);

    // When the next byte or the hang-up becomes due; none when nothing is left.
    std::optional<TimePoint> nextDue() const;

    bool hangUpDue(TimePoint now) const;
    void clear();

    // When the last data block posted has its last byte out, if that is
    // later than `now`.
    std::optional<TimePoint> streamingUntil(TimePoint now) const;

private:
    struct Burst {
        TimePoint start;
        std::vector<std::uint8_t> bytes;
        std::size_t taken = 0;
        bool hangUp = false;
        double conversionRate = 0.0;
    };

    // From the burst's start until byte `index` is due; `index` equal to the
    // burst's size gives the moment it has finished.
    std::chrono::nanoseconds offset(const Burst& burst, std::size_t index) const;
    // From the burst's start until byte `index` has arrived whole.
    std::chrono::nanoseconds arrival(const Burst& burst, std::size_t index) const;
    std::size_t dueCount(const Burst& burst, TimePoint now) const;
    void dropFinished();

    Wire wire_;
    std::deque<Burst> bursts_;
    TimePoint free_{};           // when the last posted reaction finishes
    TimePoint converterFree_{};  // when the last calibration is done
    TimePoint streamEnd_{};      // when the last data block finishes
    bool hangUpPosted_ = false;
};

class EvmModel;

// Bytes from the tool at `now`: the model reads them and its reactions are
// posted, or, while a data block is still streaming, the model's block input
// rule holds them until the block's last byte is out (they are read then) or
// drops them.
void feed(EvmModel& model, Outbox& outbox, Outbox::TimePoint now,
          std::span<const std::uint8_t> bytes);

}  // namespace orv::sim
