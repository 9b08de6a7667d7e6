// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/busy_board.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "link/commands.h"
#include "link/frame.h"

namespace orv::link {

namespace {

// Whether bytes read in a row can be a data block's results: four-byte
// items whose check byte is the low byte of the sum of the three before it,
// from an item boundary the stream does not show. Two items in a row that
// check out at one offset are results; a stream that shows no such pair
// within kGrace bytes is something else (a device that talks on its own).
// The grace lets a stream start within an item, and find its offset again
// after a byte lost on the wire.
class ResultStream {
public:
    void add(std::span<const std::uint8_t> bytes) {
        for (const std::uint8_t byte : bytes) {
            add(byte);
        }
    }
    bool seenResults() const { return seenPair_; }
    bool ruledOut() const { return count_ - lastPair_ >= kGrace; }

private:
    static constexpr std::size_t kItem = 4;
    static constexpr std::size_t kGrace = 20;

    void add(std::uint8_t byte) {
        last_[count_ % kItem] = byte;
        ++count_;
        if (count_ < kItem) {
            return;
        }
        // The item that ends with this byte, at the offset it gives.
        const auto at = [this](std::size_t back) { return last_[(count_ - back) % kItem]; };
        const std::size_t offset = count_ % kItem;
        runs_[offset] = itemChecksumOk(at(4), at(3), at(2), at(1)) ? runs_[offset] + 1 : 0;
        if (runs_[offset] >= 2) {
            lastPair_ = count_;
            seenPair_ = true;
        }
    }

    std::array<std::uint8_t, kItem> last_{};  // the last four bytes, by count modulo 4
    std::array<int, kItem> runs_{};           // items in a row that checked out, by offset
    std::size_t count_ = 0;
    std::size_t lastPair_ = 0;  // the count at the last pair
    bool seenPair_ = false;
};

// One port's wait: the bytes it has read, its limit, and whether the user
// has been told.
class PortWait {
public:
    PortWait(Link& link, const BusyWait& busy) : link_(link), busy_(busy) {}

    enum class End { Quiet, NotResults, Limit, Lost, Cancelled };

    // Whether bytes are waiting already; they are read.
    bool bytesWaiting() {
        std::array<std::uint8_t, 256> buffer{};
        const ReadResult read = link_.ReceiveAny(buffer, std::chrono::milliseconds(0));
        saw(std::span(buffer).first(read.count));
        return read.count > 0;
    }

    // Reads the port until it has been quiet for kQuietTime.
    End untilQuiet() {
        seams::Clock& clock = link_.clock();
        if (!deadline_) {
            deadline_ = clock.now() + busy_.limit;
        }
        auto lastByte = clock.now();
        std::array<std::uint8_t, 256> buffer{};
        for (;;) {
            if (stream_.ruledOut()) {
                return End::NotResults;
            }
            const auto now = clock.now();
            if (now - lastByte >= kQuietTime) {
                return End::Quiet;
            }
            if (now >= *deadline_) {
                return End::Limit;
            }
            const auto bound = std::chrono::ceil<std::chrono::milliseconds>(
                std::min(lastByte + kQuietTime, *deadline_) - now);
            const ReadResult read = link_.ReceiveAny(buffer, bound);
            if (read.count > 0) {
                lastByte = clock.now();
                saw(std::span(buffer).first(read.count));
            }
            if (read.status == IoStatus::Lost) {
                return End::Lost;
            }
            if (busy_.keepWaiting && !busy_.keepWaiting()) {
                return End::Cancelled;
            }
            if (!link_.isOpen()) {
                return End::Lost;  // found gone while the window ran
            }
        }
    }

    enum class Answer { Plain, Silent, Other, Lost };

    // The handshake and what came back within the read time-out. Sending
    // purges the port, so the bytes are taken as a stream afresh.
    Answer handshake(int typeCode) {
        link_.SendFrame(CommandFrame(typeCode, Command::Handshake), kCommandWaitMs);
        stream_ = ResultStream();
        seams::Clock& clock = link_.clock();
        const auto deadline = clock.now() + Link::kReadTimeout;
        Reply reply{};
        std::size_t received = 0;
        while (received < reply.size() && link_.isOpen()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock.now());
            if (left.count() <= 0) {
                break;
            }
            received += link_.ReceiveAny(std::span(reply).subspan(received), left).count;
        }
        saw(std::span(reply).first(received));
        if (!link_.isOpen()) {
            return Answer::Lost;
        }
        if (received == 0) {
            return Answer::Silent;
        }
        return received == reply.size() && plainReplyOk(Command::Handshake, reply) ? Answer::Plain
                                                                                   : Answer::Other;
    }

private:
    void saw(std::span<const std::uint8_t> bytes) {
        stream_.add(bytes);
        if (!told_ && stream_.seenResults()) {
            told_ = true;
            if (busy_.onWaiting) {
                busy_.onWaiting(stillSendingText(busy_.limit));
            }
        }
    }

    Link& link_;
    const BusyWait& busy_;
    ResultStream stream_;
    std::optional<seams::Clock::TimePoint> deadline_;
    bool told_ = false;
};

}  // namespace

std::string stillSendingText(std::chrono::milliseconds limit) {
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(limit).count();
    return "The EVM is still sending results; waiting up to " + std::to_string(seconds) +
           " s for it to finish";
}

std::string busyBoardText() {
    return "The EVM is busy sending a block of results: wait for it to finish, or unplug it and "
           "plug it in again";
}

// A port found quiet has no block streaming: the answer to the handshake
// sent then is the board's own. A wrong answer before that (the first
// handshake's, sent as the port was opened) may be a block's results, so the
// port is read out until quiet and asked once more.
PortAnswer handshakeWhenQuiet(Link& link, int typeCode, const BusyWait& busy) {
    PortWait wait(link, busy);
    bool quiet = false;
    for (bool drain = wait.bytesWaiting();; drain = true) {
        if (drain) {
            switch (wait.untilQuiet()) {
                case PortWait::End::Quiet:
                    quiet = true;
                    break;
                case PortWait::End::Limit:
                    return PortAnswer::Busy;
                case PortWait::End::Cancelled:
                    return PortAnswer::Cancelled;
                case PortWait::End::NotResults:
                case PortWait::End::Lost:
                    return PortAnswer::NotAnswered;
            }
        }
        switch (wait.handshake(typeCode)) {
            case PortWait::Answer::Plain:
                return PortAnswer::Answered;
            case PortWait::Answer::Silent:
            case PortWait::Answer::Lost:
                return PortAnswer::NotAnswered;
            case PortWait::Answer::Other:
                break;
        }
        if (quiet) {
            return PortAnswer::NotAnswered;
        }
    }
}

}  // namespace orv::link
