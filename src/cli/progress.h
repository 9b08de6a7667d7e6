// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "cli/environment.h"
#include "cli/stream_prompts.h"
#include "converter/collect.h"
#include "seams/clock.h"

namespace orv::cli {

// A collection as the command line shows it: a progress bar on one line of
// the error stream when that stream is a terminal (nothing otherwise),
// redrawn when its percentage grows, at most every kRedrawInterval but for
// the full bar, which is always drawn.
//
// Ctrl-C (the environment's stopRequested) asks the collection to stop:
// stopAsked stays true from then on, and the collection waits the EVM's
// block out. The wait counts down in place of the bar on a terminal, or is
// told once as a line when the error stream is not one; while it lasts, a
// second Ctrl-C names the time the EVM stays busy until (secondStopSays).
// Nothing here ends a collection at once: keepGoing is always true, the
// second Ctrl-C ends the program itself.
class ProgressView final : public converter::CollectionView {
public:
    static constexpr std::chrono::milliseconds kRedrawInterval{250};

    // `prompts` takes the waiting line when no bar is drawn.
    ProgressView(CliEnvironment& environment, StreamPrompts& prompts);

    void showProgress(int position) override;
    bool keepGoing() override { return true; }
    bool stopAsked() override;
    void showWaiting(int resultsLeft, double secondsLeft) override;

    // Blanks the bar's line and returns to its start, if a bar was drawn,
    // so that a message or the shell's prompt takes the line.
    void clear();

    // The words before the bar, "Collecting" until set (a sweep's cell and
    // its time left, a long run's block), drawn from the next redraw on.
    void setLabel(std::string label) { label_ = std::move(label); }
    // Blanks the bar and starts it again from nothing: the next collection
    // of a run of several.
    void restart();

private:
    void draw(int percent);
    void drawLine(const std::string& text);
    void secondStopSays(const std::string& line);

    CliEnvironment& environment_;
    StreamPrompts& prompts_;
    std::string label_ = "Collecting";
    int shownPercent_ = -1;
    std::size_t lineWidth_ = 0;  // of the line drawn, while it shows
    bool onLine_ = false;
    seams::Clock::TimePoint lastDraw_{};
    bool stopped_ = false;  // Ctrl-C was seen
    bool waiting_ = false;  // a stopped block is being waited out
};

// What a second Ctrl-C says as it ends the program: "orvellin-cli: stopped
// at once", and while a stopped block is waited out "orvellin-cli: stopped
// at once; the EVM stays busy with its block until about 10:42:13", the
// local time of day `secondsLeft` after `now`, rounded up to the second.
std::string stoppedAtOnceText();
std::string stoppedAtOnceText(const seams::LocalTime& now, double secondsLeft);

}  // namespace orv::cli
