// SPDX-License-Identifier: GPL-3.0-or-later
#include "characterise/long_run.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "converter/collect.h"
#include "converter/register_restore.h"
#include "converter/settling.h"
#include "files/whole_file.h"
#include "link/link.h"
#include "link/reconnect.h"
#include "numbers/parse.h"

using namespace orv::capture;
using namespace orv::files;

namespace orv::characterise {

namespace {

// The number of a kept block's file name, "block-000041.csv" 41.
std::optional<std::size_t> keptNumberOf(std::string_view name) {
    constexpr std::string_view kStart = "block-";
    constexpr std::string_view kEnd = ".csv";
    constexpr std::size_t kLeastDigits = 6;
    if (name.size() < kStart.size() + kLeastDigits + kEnd.size() || !name.starts_with(kStart) ||
        !name.ends_with(kEnd)) {
        return std::nullopt;
    }
    const std::string_view digits =
        name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
    return numbers::integerValue<std::size_t>(digits);
}

}  // namespace

std::string keptBlockPath(const std::string& folder, std::size_t blockNumber) {
    std::array<char, 32> name{};
    std::snprintf(name.data(), name.size(), "block-%06zu.csv", blockNumber);
    // Joined as text, so that a UTF-8 folder stays UTF-8; '/' separates on
    // every platform.
    const bool separated = folder.empty() || folder.ends_with('/') || folder.ends_with('\\');
    return folder + (separated ? "" : "/") + name.data();
}

std::size_t lastKeptBlock(const std::string& folder) {
    std::size_t last = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(pathOf(folder), error), end;
         !error && entry != end; entry.increment(error)) {
        const std::u8string name = entry->path().filename().u8string();
        last = std::max(last, keptNumberOf(std::string(name.begin(), name.end())).value_or(0));
    }
    return last;
}

LongRun::LongRun(const LongRunPlan& plan, const CaptureInfo& info, capture::TrendWriter& trend,
                 const seams::Clock& clock)
    : LongRun(plan, info, clock) {
    trend_ = &trend;
}

LongRun::LongRun(const LongRunPlan& plan, const CaptureInfo& info, const seams::Clock& clock)
    : plan_(plan),
      info_(info),
      trend_(nullptr),
      clock_(clock),
      stamps_(clock),
      keptBefore_(plan.keepFolder.empty() ? 0 : lastKeptBlock(plan.keepFolder)) {}

std::optional<LongRunEnd> LongRun::startBlock(LongRunView& view) {
    const bool enoughBlocks = plan_.blocks && blocks_ >= *plan_.blocks;
    const bool timeIsUp = plan_.duration && clock_.now() - stamps_.startSteady() >= *plan_.duration;
    if (enoughBlocks || timeIsUp) {
        return LongRunEnd::Finished;
    }
    if (view.stopAsked()) {  // between blocks: nothing in flight to wait out
        return LongRunEnd::Stopped;
    }
    view.blockStarted(blocks_ + 1);
    return std::nullopt;
}

std::optional<LongRunEnd> LongRun::endBlock(int status, const CollectedBlock& block,
                                            LongRunView& view) {
    if (status == converter::kCollectionStopped) {
        return LongRunEnd::Stopped;
    }
    if (status != link::link_status::kSuccess) {
        return LongRunEnd::EvmFailed;
    }
    if (block.capture.info.registers != info_.registers ||
        block.codes().size() != static_cast<std::size_t>(plan_.count)) {
        return LongRunEnd::SettingsChanged;
    }
    const std::size_t number = blocks_ + 1;
    const capture::TrendRow row =
        capture::trendRowOf(stamps_.stampOf(block.startedAt), block.codes(), info_.scale);
    const bool keeping = !plan_.keepFolder.empty();
    const std::string kept = keeping ? keptBlockPath(plan_.keepFolder, keptBefore_ + number) : "";
    if (keeping && !keep(kept, row.start, block)) {
        return LongRunEnd::FileFailed;
    }
    if (trend_ != nullptr && !trend_->append(row)) {
        if (keeping) {
            std::error_code ignored;
            std::filesystem::remove(pathOf(kept), ignored);
        }
        error_ = trend_->error();
        return LongRunEnd::FileFailed;
    }
    blocks_ = number;
    view.blockDone(number, row);
    return std::nullopt;
}

std::optional<LongRunEnd> LongRun::boardBack(const std::string& port) {
    if (trend_ != nullptr && !trend_->mark(capture::trendReconnectLine(stamps_.now(), port))) {
        error_ = trend_->error();
        return LongRunEnd::FileFailed;
    }
    return std::nullopt;
}

// The block as a capture of the run's, its own start its creation: whole,
// or no file at all.
bool LongRun::keep(const std::string& path, capture::UtcMillis start, const CollectedBlock& block) {
    Capture capture{info_, block.codes()};
    capture.info.created = capture::calendarOf(start);
    WholeFile file(path);
    if (!file.write(captureText(capture)) || !file.commit()) {
        error_ = file.error();
        return false;
    }
    return true;
}

namespace {

// The board that went away, waited for and given the run's registers back;
// the end when the run stops here instead.
std::optional<LongRunEnd> reconnect(link::Link& link, seams::Prompts& prompts,
                                    const link::PortInfo& board, const CaptureInfo& info,
                                    LongRun& run, LongRunView& view) {
    view.awaitingBoard(std::chrono::duration<double>(link::kReconnectLimit).count());
    bool stopped = false;
    const int port = link::awaitEvm(link, board, link.evmType(), link::kReconnectLimit, [&] {
        stopped = !view.keepGoing() || view.stopAsked();
        return !stopped;
    });
    if (port < 0) {
        return stopped ? LongRunEnd::Stopped : LongRunEnd::EvmFailed;
    }
    const converter::RegisterRestore restore =
        converter::restoreRegisters(link, prompts, *info.registers);
    view.boardBack(converter::reconnectedText(link.portDisplayName(port), restore));
    switch (restore.outcome) {
        case converter::RegisterRestore::Outcome::Restored:
            return run.boardBack(link.portName(port));
        case converter::RegisterRestore::Outcome::Differs:
            return LongRunEnd::SettingsChanged;
        case converter::RegisterRestore::Outcome::Failed:
            break;
    }
    return LongRunEnd::EvmFailed;
}

}  // namespace

LongRunOutcome runLongRun(link::Link& link, seams::Prompts& prompts, const LongRunPlan& plan,
                          const CaptureInfo& info, capture::TrendWriter& trend, LongRunView& view) {
    return runLongRun(link, prompts, plan, info, trend, view,
                      link.portInfo(link.state().portNumber));
}

struct LinkLongRun::State {
    link::Link& link;
    seams::Prompts& prompts;
    const LongRunPlan plan;
    const CaptureInfo info;
    LongRun run;
    const link::PortInfo board;
    bool mayReconnect;
    CollectedBlock block = {};  // one at a time, its buffers reused
    bool first = true;
    std::optional<LongRunEnd> end = {};
};

LinkLongRun::LinkLongRun(link::Link& link, seams::Prompts& prompts, const LongRunPlan& plan,
                         const CaptureInfo& info, capture::TrendWriter* trend,
                         const link::PortInfo& board)
    : state_(new State{
          .link = link,
          .prompts = prompts,
          .plan = plan,
          .info = info,
          .run = trend != nullptr ? LongRun(plan, info, *trend, link.clock())
                                  : LongRun(plan, info, link.clock()),
          .board = board,
          .mayReconnect = link::hasUsbIdentity(board) && info.registers.has_value(),
      }) {}

LinkLongRun::~LinkLongRun() = default;

const CollectedBlock& LinkLongRun::block() const {
    return state_->block;
}

std::size_t LinkLongRun::blocks() const {
    return state_->run.blocks();
}

std::optional<LongRunEnd> LinkLongRun::step(LongRunView& view) {
    State& s = *state_;
    if (s.end) {
        return s.end;
    }
    while (!s.end) {
        s.end = s.run.startBlock(view);
        if (s.end) {
            break;
        }
        // The first block may follow a change of MUX, gain or rate (a
        // command before this one, a sweep writing back what it found, the
        // registers written back to a board that came back): the filter's
        // settling is dropped from it; the blocks after it follow their
        // own conversions.
        const int status =
            s.first ? converter::collectSettledBlock(s.link, s.prompts, s.run.blockSettings(),
                                                     s.plan.count, view, s.block)
                    : converter::collectBlock(s.link, s.prompts, s.run.blockSettings(),
                                              s.plan.count, view, s.block);
        s.first = false;
        // The link closes its port only when the device went away.
        const bool lost = status != link::link_status::kSuccess &&
                          status != converter::kCollectionStopped && !s.link.isOpen();
        if (lost && s.mayReconnect) {
            s.mayReconnect = false;
            s.first = true;
            s.end = reconnect(s.link, s.prompts, s.board, s.info, s.run, view);
            continue;  // the same block again, unless the run ended there
        }
        s.end = s.run.endBlock(status, s.block, view);
        if (!s.end) {
            return std::nullopt;
        }
    }
    if (*s.end == LongRunEnd::FileFailed) {
        s.prompts.message(s.run.error(), "Error", seams::MessageIcon::Error);
    }
    return s.end;
}

LongRunOutcome runLongRun(link::Link& link, seams::Prompts& prompts, const LongRunPlan& plan,
                          const CaptureInfo& info, capture::TrendWriter& trend, LongRunView& view,
                          const link::PortInfo& board) {
    LinkLongRun run(link, prompts, plan, info, &trend, board);
    std::optional<LongRunEnd> end;
    while (!(end = run.step(view))) {
    }
    return {*end, run.blocks()};
}

}  // namespace orv::characterise
