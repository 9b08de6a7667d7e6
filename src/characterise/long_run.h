// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "capture/capture.h"
#include "capture/collected_block.h"
#include "capture/trend.h"
#include "capture/trend_writer.h"
#include "converter/collect.h"
#include "seams/clock.h"
#include "seams/prompts.h"

namespace orv::link {
class Link;
struct PortInfo;
}  // namespace orv::link

namespace orv::characterise {

// A long run: block after block of `count` results, each measured into a
// row of a trend file, until a number of blocks, a time or the user ends
// it. It holds one block at a time, whatever the number of blocks: memory
// stays flat over hours.
//
// Every long run (the command line's `log`, the Analysis window's Repeat)
// takes the same step for each block and stops by the same rules, in
// `LongRun`; they differ only in who collects the blocks (the link here,
// the device panel in the window) and in their `LongRunView`, which shows
// the progress and takes each row where it goes besides the trend file.

struct LongRunPlan {
    int count = 256;                                    // results per block, 1 to 65535
    std::optional<std::size_t> blocks;                  // stop after this many
    std::optional<std::chrono::milliseconds> duration;  // start no block once this has passed
    std::string keepFolder;  // non-empty: each block also saved there as a capture
};

// The file a kept block goes to, in `folder`: "block-000001.csv" for the
// first block.
std::string keptBlockPath(const std::string& folder, std::size_t blockNumber);
// The highest number of a kept block's name in `folder` (of a file or
// anything else: the name is taken), "block-000041.csv" 41; 0 when there is
// none or no such folder. A run keeping its blocks there numbers them on
// from it.
std::size_t lastKeptBlock(const std::string& folder);

// What a run shows and where its rows go besides the trend file. As a
// collection's view it shows the progress of a block the run collects over
// the link (runLongRun) and may stop it; a run whose blocks another
// collection makes (the panel's, with its own bar) leaves those two alone.
class LongRunView : public converter::CollectionView {
public:
    // Block `number` (from 1) begins.
    virtual void blockStarted(std::size_t number) = 0;
    // Its collection, 0 to 100 (101 leaves a bar full).
    void showProgress(int) override {}
    // Runs after every result; false ends the run there, the block in
    // flight dropped.
    bool keepGoing() override { return true; }
    // Its row was written.
    virtual void blockDone(std::size_t number, const capture::TrendRow& row) = 0;

    // A run over the link whose board went away waits up to `seconds` for
    // it to come back (runLongRun), asking keepGoing and stopAsked between
    // its looks.
    virtual void awaitingBoard(double seconds) { static_cast<void>(seconds); }
    // It came back: `text` says on which port and how its registers were
    // restored (converter::reconnectedText).
    virtual void boardBack(const std::string& text) { static_cast<void>(text); }
};

enum class LongRunEnd {
    Finished,         // the blocks or the time asked for
    Stopped,          // the collection was stopped (the view, Ctrl-C, the panel's Stop)
    EvmFailed,        // a collection failed (a lost board); its message was given
    FileFailed,       // a row or a kept block could not be written (LongRun::error)
    SettingsChanged,  // a block of other registers or another count: one header holds every row
};

// The step of every long run and its stop rules, whoever collects its
// blocks: before each block, whether the run goes on; after it, the block
// measured into its row (stamped with the block's start on the clock's
// steady time since the run's start), kept whole or not at all, then its
// row written. A block counts once both are; a kept block whose row failed
// is removed again, so that the trend and the folder agree. A new stop
// rule or end reason is added here, and every long run has it.
class LongRun {
public:
    // A run of `plan` starting now on `clock`, into `trend`, already created
    // with its header (`capture::trendHeader` of `info`, created at
    // startUtc()) or joined. `info` is what every block must be collected
    // with (blockSettings()) and what every kept block records, with its
    // own start.
    LongRun(const LongRunPlan& plan, const capture::CaptureInfo& info, capture::TrendWriter& trend,
            const seams::Clock& clock);
    // A run without a trend file: each row goes to the view alone
    // (blockDone), and a board coming back marks nothing.
    LongRun(const LongRunPlan& plan, const capture::CaptureInfo& info, const seams::Clock& clock);

    // Before each block: the end when the run stops here (Finished: the
    // blocks or the time asked for); otherwise block blocks() + 1 begins,
    // told to `view`, and its collection is the caller's.
    std::optional<LongRunEnd> startBlock(LongRunView& view);
    // After the block's collection ended with `status` (converter/collect.h):
    // the end when the run stops here, otherwise the block counted and its
    // row told to `view`.
    std::optional<LongRunEnd> endBlock(int status, const capture::CollectedBlock& block,
                                       LongRunView& view);
    // The board came back on `port` (its full name) after the block in
    // flight failed, which is not counted: the trend marks the gap
    // (capture::trendReconnectLine, stamped now on the run's clock), and the
    // next startBlock begins the same block number again. FileFailed when
    // the line could not be written.
    std::optional<LongRunEnd> boardBack(const std::string& port);

    // What each block is to be collected with: the run's registers and
    // settings.
    converter::BlockSettings blockSettings() const { return {info_.registers, info_.scale}; }
    // Rows written, and blocks kept.
    std::size_t blocks() const { return blocks_; }
    // After FileFailed: the file's name and the cause, for the caller to tell.
    const std::string& error() const { return error_; }
    // The run's start in UTC, to the millisecond.
    const seams::LocalTime& startUtc() const { return stamps_.startUtc(); }

private:
    bool keep(const std::string& path, capture::UtcMillis start,
              const capture::CollectedBlock& block);

    LongRunPlan plan_;
    capture::CaptureInfo info_;
    capture::TrendWriter* trend_;  // none: the rows go to the view alone
    const seams::Clock& clock_;
    const capture::RunClock stamps_;
    std::size_t keptBefore_ = 0;  // the last kept block's number in the folder at the start
    std::size_t blocks_ = 0;
    std::string error_;
};

struct LongRunOutcome {
    LongRunEnd end = LongRunEnd::Finished;
    std::size_t blocks = 0;  // rows written (and blocks kept)
};

// A long run over the link, one block at a time: runLongRun below steps it
// to its end, a caller that takes each block as it comes (the Python
// module's blocks()) steps it once for each. Each step collects the next
// block as runLongRun describes, the board's return included, and takes
// the run's step after it. The run's trend may be none (LongRun's second
// constructor): the rows then go to the view alone.
class LinkLongRun {
public:
    // `link`, `prompts`, `plan`, `info`, `trend` and `board` as runLongRun
    // takes them; `link`, `prompts` and `trend` must outlive the run.
    LinkLongRun(link::Link& link, seams::Prompts& prompts, const LongRunPlan& plan,
                const capture::CaptureInfo& info, capture::TrendWriter* trend,
                const link::PortInfo& board);
    ~LinkLongRun();
    LinkLongRun(const LinkLongRun&) = delete;
    LinkLongRun& operator=(const LinkLongRun&) = delete;

    // The next block, collected and measured: nothing, the block in
    // block(); otherwise the run's end, which every later step gives again.
    // A file failure is reported to the prompts with the file's name and
    // the cause, once.
    std::optional<LongRunEnd> step(LongRunView& view);

    // The block the last step collected, its buffers reused by the next.
    const capture::CollectedBlock& block() const;
    // Blocks measured so far (rows written, blocks kept).
    std::size_t blocks() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Runs `plan` over an EVM found, each block collected over `link` with
// `view` as its collection's view (the first one with the filter's
// settling results before it, dropped: converter::collectSettledBlock), into a trend file `trend`
// already created with its header (`capture::trendHeader` of `info`) or joined. A file failure is
// reported to `prompts` ("Error") with the file's name and the cause.
//
// Once a run, a collection that fails because the board went away (the
// link closed its port) does not end the run when `board`, the port the
// EVM was found on, has a USB identity: the run waits up to
// link::kReconnectLimit on the link's clock for a port of that identity to
// answer the handshake alone (link::awaitEvm; keepGoing false or stopAsked
// ends the wait as Stopped), writes `info`'s registers back and reads them
// back (converter::restoreRegisters), tells `view` (boardBack), marks the
// trend (LongRun::boardBack) and goes on, its next block with the
// settling dropped again. A board that does not come back ends the run
// as EvmFailed, so do a failed restore and a second loss; registers that
// read back otherwise end it as SettingsChanged. Without `board`, the
// link's record of the open port (its identity when the scan's listing
// gave one).
LongRunOutcome runLongRun(link::Link& link, seams::Prompts& prompts, const LongRunPlan& plan,
                          const capture::CaptureInfo& info, capture::TrendWriter& trend,
                          LongRunView& view);
LongRunOutcome runLongRun(link::Link& link, seams::Prompts& prompts, const LongRunPlan& plan,
                          const capture::CaptureInfo& info, capture::TrendWriter& trend,
                          LongRunView& view, const link::PortInfo& board);

}  // namespace orv::characterise
