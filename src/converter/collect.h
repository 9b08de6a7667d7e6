// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "analysis/scale.h"
#include "capture/collected_block.h"
#include "converter/registers.h"
#include "seams/prompts.h"

namespace orv::link {
class Link;
}  // namespace orv::link

namespace orv::converter {

// Returned when the window asked the collection to end before its last item
// (ERROR_OPERATION_ABORTED).
inline constexpr int kCollectionStopped = 995;

// What a collection shows and lets run while it waits for items.
class CollectionView {
public:
    virtual ~CollectionView() = default;

    // The progress bar's position, 0 to 100; 101 is beyond the range and
    // leaves the bar full. Shown when the percentage of items in changes,
    // not after every item.
    virtual void showProgress(int position) = 0;

    // After every item that arrived, before keepGoing: `arrived` of the
    // block's `count` results are at the start of its items, the rest due in
    // at least `secondsLeft` seconds (collectionSeconds); `readAhead` more
    // were read off the port already and follow at once, so a view that
    // lets its user interface run only now and then does so best when that
    // is 0, its items caught up with the board. The last call, with
    // `arrived` == `count`, comes before the check bytes are checked. Not
    // called while a stopped block is waited out.
    virtual void showArrived(int arrived, int count, double secondsLeft, int readAhead) {
        static_cast<void>(arrived);
        static_cast<void>(count);
        static_cast<void>(secondsLeft);
        static_cast<void>(readAhead);
    }

    // Runs once after every item, so that the user interface stays alive.
    // False when the collection must end now: its window is closing or gone,
    // and neither the view nor the block may be touched again.
    virtual bool keepGoing() = 0;

    // Asked after every item once keepGoing said yes: true when the user
    // stopped the collection (Stop, Ctrl-C). An EVM that accepted a data
    // command sends every result it was asked for whatever the host does,
    // so the collection then reads the rest of the block and discards it
    // (waits the block out) before it returns kCollectionStopped, and the
    // next command finds the EVM listening.
    virtual bool stopAsked() { return false; }

    // While the collection watches the port after the block's last item
    // (afterBlockWatch): runs at least every ItemStream::kBatchTime of the
    // link's clock, so that a user interface stays alive. False ends the
    // collection at once, as keepGoing's does. keepGoing and stopAsked
    // run once an item only: a stop asked during the watch, which lasts
    // about one item's time more, is the caller's to find afterwards, as
    // one asked while the last item arrived.
    virtual bool keepWatching() { return true; }

    // While a stopped block is waited out: `resultsLeft` results still to
    // come, at least `secondsLeft`
    // seconds (collectionSeconds). Shown when the wait begins and after every result discarded;
    // keepGoing still runs after each, and false ends the wait at once.
    virtual void showWaiting(int resultsLeft, double secondsLeft) {
        static_cast<void>(resultsLeft);
        static_cast<void>(secondsLeft);
    }
};

// "Waiting for the EVM to finish the block: 1200 results, about 5 s": what
// every view shows while a stopped block is waited out. The seconds are
// rounded up, at least 1.
std::string waitingText(int resultsLeft, double secondsLeft);

// "12000 of 65535 results, about 18 s left": what a view shows while a block
// arrives. The seconds are rounded up, at least 1, as in waitingText.
std::string arrivingText(int arrived, int count, double secondsLeft);

// What a block is collected with, and recorded in it: the register image as
// last read or written (none when not known) and the gain, data rate and
// Vref the results are read with.
struct BlockSettings {
    std::optional<RegisterImage> registers;
    analysis::Scale scale;
};

// The settings `image` gives: its gain and data rate, at the reference
// `vref`.
BlockSettings settingsOf(const RegisterImage& image, double vref = analysis::kDefaultVref);

// What the user is told when bytes kept coming after a block's last item.
inline constexpr const char* kMoreThanTheBlock = "The EVM sent more than the block !";

// How long a collection watches the port after a block's last item, at
// `rateSps` (infinity when not known): one item's time at the block's pace
// and kAfterBlockMargin. A board that sends an item twice sends every item
// after it one item's time late, so the block's true last item comes that
// long after the one taken for the last; nothing shorter catches it.
inline constexpr std::chrono::milliseconds kAfterBlockMargin{20};
std::chrono::milliseconds afterBlockWatch(double rateSps);

// The collection of a block, as the panel, the command line and the
// characterisation runs all make it: sends the data command for `count`
// items (1 to 65535), reads them into `block.items` (count x 4 bytes from
// the start, zero where none arrived; read in batches by an ItemStream, each
// item then put in and shown to the view on its own), watches the port for
// afterBlockWatch (keepWatching), then checks every item's check byte.
// Returns the link status: 0 when every item arrived, nothing came after
// the last and every item checked out; 13 when bytes came after the last
// item (kMoreThanTheBlock: the block is not the one asked for, and what
// keeps coming is read and discarded until the port is quiet for the
// watch's time or the read time-out has passed) or at the first bad check
// byte (the only one reported); the failing read's status; or
// kCollectionStopped without a word when the view stopped it: at once when
// keepGoing or keepWatching said no, after the rest of the block was read
// and discarded when stopAsked said yes (a discarded result that does not
// come within the read time-out ends the wait, without a word). On 0 the
// block holds the codes as well; on any other status none, its items
// keeping what arrived.
//
// The block records `settings`, its start on the link's clock (UTC to the
// millisecond, local and steady, all taken before the data command) and
// the open port's full name. Its buffers are reused, so that a run of
// blocks holds one at a time.
int collectBlock(link::Link& link, seams::Prompts& prompts, const BlockSettings& settings,
                 int count, CollectionView& view, capture::CollectedBlock& block);

// --- How long a collection takes at least --------------------------------------

// The wire: 115200 baud, ten bits a byte (start, eight data bits, stop).
inline constexpr double kWireBytesPerSecond = 11520.0;

// How long `bytes` take on the wire.
double wireSeconds(double bytes);

// The least time `count` results take: `count` conversions at `rateSps`,
// or their 4 x `count` bytes on the wire, whichever is slower. Every time
// left a progress display shows is counted from this.
double collectionSeconds(int count, double rateSps);

}  // namespace orv::converter
