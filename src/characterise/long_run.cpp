// SPDX-License-Identifier: GPL-3.0-or-later
#include "characterise/long_run.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "capture/data_files.h"
#include "converter/collect.h"
#include "converter/samples.h"
#include "link/link.h"

namespace orv::characterise {

namespace {

using namespace std::chrono;

class BlockCollection final : public CollectionView {
public:
    explicit BlockCollection(LongRunView& view) : view_(view) {}
    void showProgress(int position) override { view_.showProgress(position); }
    bool keepGoing() override { return view_.keepGoing(); }

private:
    LongRunView& view_;
};

// The block as a capture in the keep folder, its own start its creation:
// whole, or no file at all.
bool keepBlock(const std::string& path, const CaptureInfo& info, capture::UtcMillis start,
               std::span<const std::int32_t> codes, std::string& error) {
    Capture capture{info, {codes.begin(), codes.end()}};
    capture.info.created = capture::calendarOf(start);
    WholeFile file(path);
    if (!file.write(captureText(capture)) || !file.commit()) {
        error = file.error();
        return false;
    }
    return true;
}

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
    std::size_t number = 0;
    const auto [end, failure] =
        std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (failure != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return number;
}

bool timeIsUp(const LongRunPlan& plan, const Clock& clock, Clock::TimePoint started) {
    return plan.duration && clock.now() - started >= *plan.duration;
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

LongRunOutcome runLongRun(Link& link, Prompts& prompts, PromptOwner owner, const LongRunPlan& plan,
                          const CaptureInfo& info, capture::TrendWriter& trend, LongRunView& view) {
    Clock& clock = link.clock();
    const capture::RunClock stamps(clock);
    const Clock::TimePoint started = clock.now();
    // One block's buffers, reused: nothing grows with the number of blocks.
    RawBlock items(kItemSize * static_cast<std::size_t>(plan.count));
    SampleList codes;
    BlockCollection collection(view);
    const bool keeping = !plan.keepFolder.empty();
    const std::size_t keptBefore = keeping ? lastKeptBlock(plan.keepFolder) : 0;
    LongRunOutcome outcome;
    while (!(plan.blocks && outcome.blocks >= *plan.blocks) && !timeIsUp(plan, clock, started)) {
        const std::size_t number = outcome.blocks + 1;
        view.blockStarted(number);
        const capture::UtcMillis start = stamps.now();
        const int status = CollectSamples(link, prompts, owner, items, plan.count, collection);
        if (status == kCollectionStopped) {
            outcome.end = LongRunEnd::Stopped;
            return outcome;
        }
        if (status != link_status::kSuccess) {
            outcome.end = LongRunEnd::EvmFailed;
            return outcome;
        }
        BuildSampleList(items, plan.count, codes);
        const capture::TrendRow row = capture::trendRowOf(start, codes, info.scale);
        const std::string kept = keeping ? keptBlockPath(plan.keepFolder, keptBefore + number) : "";
        std::string error;
        if (keeping && !keepBlock(kept, info, start, codes, error)) {
            prompts.message(owner, error, "Error", MessageIcon::Error);
            outcome.end = LongRunEnd::FileFailed;
            return outcome;
        }
        if (!trend.append(row)) {
            if (keeping) {
                std::error_code ignored;
                std::filesystem::remove(pathOf(kept), ignored);
            }
            prompts.message(owner, trend.error(), "Error", MessageIcon::Error);
            outcome.end = LongRunEnd::FileFailed;
            return outcome;
        }
        ++outcome.blocks;
        view.blockDone(number, row);
    }
    outcome.end = LongRunEnd::Finished;
    return outcome;
}

}  // namespace orv::characterise
