// SPDX-License-Identifier: GPL-3.0-or-later
// The characterisation commands: sweep, the noise table over gains and
// data rates, and log, block after block into a trend file. Both keep what
// they measured when Ctrl-C or the EVM ends them early.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <span>
#include <system_error>

#include "analysis/scale.h"
#include "capture/capture.h"
#include "capture/data_files.h"
#include "characterise/long_run.h"
#include "characterise/noise_table.h"
#include "characterise/table_text.h"
#include "characterise/trend.h"
#include "characterise/trend_writer.h"
#include "cli/commands.h"
#include "cli/progress.h"

namespace orv::cli {

namespace {

using characterise::NoiseCell;

// "1 cell", "28 cells".
std::string counted(std::size_t count, const std::string& noun) {
    // Only a count of exactly one drops the plural: 0 gives "0 cells", 1 gives "1 cell", 28 gives
    // "28 cells".
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Wall time from start to now, in seconds, read from the session's clock and not the system's.
double secondsSince(const Clock& clock, Clock::TimePoint start) {
    return std::chrono::duration<double>(clock.now() - start).count();
}

// --- sweep --------------------------------------------------------------------

// A bar for each cell, after "cell 3/28, 2 min 10 s left": the floor of
// what is left of this cell and of every cell after it.
class SweepProgress final : public characterise::SweepView {
public:
    // cells_ is worked out once here so that cellStarted can look up each cell's rate by index.
    // plan_ is held by reference, so the plan must outlive this view; in runSweep it is the
    // session's options.sweep.
    SweepProgress(Session& session, const characterise::SweepPlan& plan)
        : plan_(plan),
          cells_(characterise::cellsOf(plan)),
          clock_(session.clock()),
          bar_(session.progressView()) {}

    void cellStarted(std::size_t index, std::size_t total, double secondsLeft) override {
        index_ = index;
        total_ = total;
        cellStart_ = clock_.now();
        leftAtStart_ = secondsLeft;
        // An index past the planned cells counts as a zero-length cell, so leftAfterCell_ then
        // equals secondsLeft.
        const double thisCell = index < cells_.size()
                                    ? characterise::cellFloorSeconds(plan_, cells_[index].rateSps)
                                    : 0.0;
        // The floor for the label: with 130 s left at the start and a 20 s floor for this cell,
        // 110 s remains for the later cells. The result is clamped at 0 if the cell's floor
        // exceeds the estimate.
        leftAfterCell_ = std::max(0.0, secondsLeft - thisCell);
        bar_.restart();
        // Resetting to -1 makes the first showProgress of the new cell always set a fresh label.
        shownPosition_ = -1;
    }

    void showProgress(int position) override {
        // The label, and so its countdown, is rebuilt only when the bar's position changes, not on
        // every call.
        if (position != shownPosition_) {
            shownPosition_ = position;
            bar_.setLabel(label());
        }
        bar_.showProgress(position);
    }

    bool keepGoing() override { return bar_.keepGoing(); }
    void cellMeasured(const NoiseCell&) override {}

    void clear() { bar_.clear(); }

private:
    std::string label() const {
        // The countdown falls with the time spent in this cell but stops at the floor of the cells
        // after it. With 130 s at the start, 110 s after this cell and 30 s elapsed, it shows 110
        // s, not 100 s.
        const double left =
            std::max(leftAfterCell_, leftAtStart_ - secondsSince(clock_, cellStart_));
        return "cell " + std::to_string(index_ + 1) + "/" + std::to_string(total_) + ", " +
               characterise::durationText(left) + " left";
    }

    const characterise::SweepPlan& plan_;
    const std::vector<characterise::SweepCell> cells_;
    const Clock& clock_;
    ProgressView bar_;
    std::size_t index_ = 0;
    std::size_t total_ = 0;
    Clock::TimePoint cellStart_{};
    double leftAtStart_ = 0.0;
    double leftAfterCell_ = 0.0;
    int shownPosition_ = -1;
};

// The return after the switch gives kEvmFailed for any value outside the three enumerators.
int exitCodeOf(characterise::SweepEnd end) {
    switch (end) {
        case characterise::SweepEnd::Finished:
            return exit_code::kDone;
        case characterise::SweepEnd::Stopped:
            return exit_code::kInterrupted;
        case characterise::SweepEnd::Failed:
            return exit_code::kEvmFailed;
    }
    return exit_code::kEvmFailed;
}

// {"cells": [...]}, keyed as the CSV's columns; a cell over range has no
// resolutions (null).
Json cellsJson(std::span<const NoiseCell> cells) {
    // A missing resolution becomes JSON null instead of a number.
    const auto orNull = [](const std::optional<double>& value) {
        return value ? Json(*value) : Json(nullptr);
    };
    Json list = Json::array();
    for (const NoiseCell& cell : cells) {
        list.push_back({
            {"gain", cell.gain},
            {"rate_sps", cell.rateSps},
            {"rms_noise_uv", cell.rmsNoiseUv},
            {"pp_noise_uv", cell.ppNoiseUv},
            {"effective_resolution_bits", orNull(cell.effectiveBits)},
            {"noise_free_resolution_bits", orNull(cell.noiseFreeBits)},
            {"mean_v", cell.meanV},
            {"over_range_count", cell.overRangeCount},
        });
    }
    return {{"cells", std::move(list)}};
}

// The three tables, datasheet style, each under its heading: a Markdown
// document as it is. Nothing when no cell was measured.
std::string tablesText(const characterise::SweepPlan& plan, std::span<const NoiseCell> cells) {
    using characterise::TableFigure;
    std::string text;
    // An empty string is what runSweep passes on when no cell was measured.
    if (cells.empty()) {
        return text;
    }
    for (const TableFigure figure :
         {TableFigure::RmsNoiseUv, TableFigure::EffectiveBits, TableFigure::NoiseFreeBits}) {
        // A blank line separates one table from the next, but none comes before the first heading.
        if (!text.empty()) {
            text += '\n';
        }
        text += "## " + characterise::figureName(figure) + "\n\n";
        text += characterise::markdownTable(plan, cells, figure);
        // Each table is made to end with a newline, so the next heading starts on its own line.
        if (!text.ends_with('\n')) {
            text += '\n';
        }
    }
    return text;
}

bool writeCells(Session& session, const std::string& path, std::span<const NoiseCell> cells) {
    OutputFile file(path);
    // A failing close counts as a failure too, so bytes that fail only when flushed are not lost
    // silently. The file's own error text is shown.
    if (!file.write(characterise::cellsCsv(cells)) || !file.close()) {
        session.prompts().message(nullptr, file.error(), "Error", MessageIcon::Error);
        return false;
    }
    return true;
}

// --- log ----------------------------------------------------------------------

// A bar for each block, after "block 12", "block 12/100" with --blocks, or
// "block 12, 25 min left" with --for.
class LogProgress final : public characterise::LongRunView {
public:
    // start_ is taken when the view is built, just before runLongRun, so the --for countdown
    // measures from there.
    LogProgress(Session& session, const characterise::LongRunPlan& plan)
        : plan_(plan),
          clock_(session.clock()),
          start_(clock_.now()),
          bar_(session.progressView()) {}

    void blockStarted(std::size_t number) override {
        bar_.restart();
        // The label is set once per block, so the time left shown changes only when a new block
        // starts.
        bar_.setLabel(label(number));
    }
    void showProgress(int position) override { bar_.showProgress(position); }
    bool keepGoing() override { return bar_.keepGoing(); }
    void blockDone(std::size_t, const characterise::TrendRow&) override {}

    void clear() { bar_.clear(); }

private:
    std::string label(std::size_t number) const {
        std::string text = "block " + std::to_string(number);
        if (plan_.blocks) {
            text += "/" + std::to_string(*plan_.blocks);
        }
        if (plan_.duration) {
            // With an 1800 s duration and 300 s elapsed, 1500 s is passed to durationText; past
            // the end it shows 0, not a negative time.
            const double total = std::chrono::duration<double>(*plan_.duration).count();
            text +=
                ", " +
                characterise::durationText(std::max(0.0, total - secondsSince(clock_, start_))) +
                " left";
        }
        return text;
    }

    const characterise::LongRunPlan& plan_;
    const Clock& clock_;
    const Clock::TimePoint start_;
    ProgressView bar_;
};

// As for the sweep, a value outside the enumerators falls back to kEvmFailed.
int exitCodeOf(characterise::LongRunEnd end) {
    switch (end) {
        case characterise::LongRunEnd::Finished:
            return exit_code::kDone;
        case characterise::LongRunEnd::Stopped:
            return exit_code::kInterrupted;
        case characterise::LongRunEnd::EvmFailed:
            return exit_code::kEvmFailed;
        case characterise::LongRunEnd::FileFailed:
            return exit_code::kFileFailed;
    }
    return exit_code::kEvmFailed;
}

// The folder of --keep-blocks, with the folders above it, unless it is
// there; a failure is told with its name and cause.
bool makeFolder(Session& session, const std::string& folder) {
    // Building the path from a u8string makes std::filesystem read the option's bytes as UTF-8,
    // whatever the platform's narrow encoding is.
    const std::filesystem::path path(std::u8string(folder.begin(), folder.end()));
    std::error_code error;
    // create_directories reports no error when the folder already exists, and none when a file
    // already has that name. The is_directory check is what tells the two apart.
    std::filesystem::create_directories(path, error);
    if (!error && std::filesystem::is_directory(path, error)) {
        return true;
    }
    // With no error code set, the path exists but is not a folder.
    const std::string cause = error ? error.message() : std::string("a file has that name");
    session.prompts().message(nullptr,
                              "Cannot create the folder \"" + folder + "\": " + cause + ".",
                              "Error", MessageIcon::Error);
    return false;
}

}  // namespace

Outcome runSweep(Session& session) {
    const CliOptions& options = session.options();
    const characterise::SweepPlan& plan = options.sweep;
    const std::size_t cellCount = characterise::cellsOf(plan).size();
    session.note("sweep of " + counted(cellCount, "cell") + ", " +
                 counted(static_cast<std::size_t>(plan.count), "result") + " each: at least " +
                 characterise::durationText(characterise::sweepFloorSeconds(plan)));
    // No EVM means nothing is measured or written, and the run ends with kNoEvm.
    if (!session.findEvm()) {
        return failure(exit_code::kNoEvm);
    }

    SweepProgress view(session, plan);
    // The hook captures view by reference, so it is emptied again below, before view is destroyed
    // at the end of this function.
    session.prompts().setBeforeLine([&view] { view.clear(); });
    const characterise::SweepOutcome outcome =
        characterise::runNoiseTable(session.link(), session.prompts(), nullptr, plan, view);
    view.clear();
    session.prompts().setBeforeLine({});

    // Stopped and failed runs still go on below, so their partial cells are noted, written and
    // returned.
    int exitCode = exitCodeOf(outcome.end);
    // For example, "stopped after 5 of 28 cells".
    if (outcome.end == characterise::SweepEnd::Stopped) {
        session.note("stopped after " + std::to_string(outcome.cells.size()) + " of " +
                     counted(cellCount, "cell"));
    }
    if (const auto note = characterise::restoreNote(outcome)) {
        session.note(*note);
    }
    // A run that measured nothing leaves an earlier file of that name alone.
    if (!options.outputPath.empty() && !outcome.cells.empty() &&
        !writeCells(session, options.outputPath, outcome.cells) && exitCode == exit_code::kDone) {
        // A failed write replaces only kDone: a stopped or failed run keeps its own code, and
        // writeCells has already shown the error.
        exitCode = exit_code::kFileFailed;
    }
    // Partial results are returned as JSON and as Markdown tables, even when the run ended early.
    return {exitCode, cellsJson(outcome.cells), tablesText(plan, outcome.cells)};
}

Outcome runLog(Session& session) {
    const CliOptions& options = session.options();
    const characterise::LongRunPlan& plan = options.longRun;
    const std::string& path = options.outputPath;
    // The port found is needed again for captureInfo and for the summary line.
    const auto port = session.findEvm();
    if (!port) {
        return failure(exit_code::kNoEvm);
    }
    // The registers read here describe the EVM's current settings, which captureInfo turns into
    // the trend file's header.
    RegisterImage image{};
    if (!session.readRegisters(image)) {
        return failure(exit_code::kEvmFailed);
    }
    const CaptureInfo info =
        session.captureInfo(*port, image, options.vref.value_or(analysis::kDefaultVref));
    // The folder is made before the trend file, so a folder that cannot be made leaves no new
    // trend file behind.
    if (!plan.keepFolder.empty() && !makeFolder(session, plan.keepFolder)) {
        return failure(exit_code::kFileFailed);
    }
    characterise::TrendWriter trend;
    if (!trend.create(path,
                      characterise::trendHeader(info, static_cast<std::size_t>(plan.count)))) {
        session.prompts().message(nullptr, trend.error(), "Error", MessageIcon::Error);
        return failure(exit_code::kFileFailed);
    }

    LogProgress view(session, plan);
    session.prompts().setBeforeLine([&view] { view.clear(); });
    // Each finished block goes through trend into the file, so rows written before an early end
    // stay in it.
    const characterise::LongRunOutcome outcome = characterise::runLongRun(
        session.link(), session.prompts(), nullptr, plan, info, trend, view);
    view.clear();
    session.prompts().setBeforeLine({});

    int exitCode = exitCodeOf(outcome.end);
    // When the run already ended with FileFailed, a close error is neither shown nor allowed to
    // change the exit code.
    if (!trend.close() && outcome.end != characterise::LongRunEnd::FileFailed) {
        session.prompts().message(nullptr, trend.error(), "Error", MessageIcon::Error);
        // As in runSweep, only a clean run is turned into kFileFailed.
        exitCode = exitCode == exit_code::kDone ? exit_code::kFileFailed : exitCode;
    }
    // There is one row per block, for example "trend.csv keeps its 12 rows".
    const std::string kept = path + " keeps its " + counted(outcome.blocks, "row");
    // A finished run adds no note; every early end names how many rows the file kept.
    switch (outcome.end) {
        case characterise::LongRunEnd::Finished:
            break;
        case characterise::LongRunEnd::Stopped:
            session.note("stopped; " + kept);
            break;
        case characterise::LongRunEnd::EvmFailed:
            session.note("the EVM failed; " + kept);
            break;
        case characterise::LongRunEnd::FileFailed:
            session.note(kept);
            break;
    }
    // keep_folder is null when --keep-blocks was not given.
    return {exitCode,
            {
                {"file", path},
                {"port", info.port},
                {"blocks", outcome.blocks},
                {"keep_folder", plan.keepFolder.empty() ? Json(nullptr) : Json(plan.keepFolder)},
            },
            counted(outcome.blocks, "block") + " from " + info.port + " written to " + path + "\n"};
}

}  // namespace orv::cli
