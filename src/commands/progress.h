// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <span>
#include <string>

#include "commands/environment.h"
#include "commands/stream_prompts.h"
#include "converter/collect.h"
#include "converter/register_io.h"
#include "seams/clock.h"

namespace orv::commands {

// A collection as the command line shows it: a progress bar on one line of
// the error stream when that stream is a terminal (nothing otherwise),
// redrawn when its percentage grows, at most every kRedrawInterval but for
// the full bar, which is always drawn.
//
// A stop signal (the environment's stopRequested) asks the collection to
// stop: stopAsked stays true from then on, and the collection waits the
// EVM's block out. The wait counts down in place of the bar on a terminal,
// or is told once as a line when the error stream is not one; while it
// lasts, a second signal names the time the EVM stays busy until
// (secondStopSays), and while a run has registers changed (setLeftChanged)
// it names them too. Nothing here ends a collection at once: keepGoing is
// always true, the second signal ends the program itself.
class ProgressView final : public converter::CollectionView {
public:
    static constexpr std::chrono::milliseconds kRedrawInterval{250};

    // `prompts` takes the waiting line when no bar is drawn.
    ProgressView(Environment& environment, StreamPrompts& prompts);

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

    // The registers the run has changed and not written back yet, each with
    // the value it found: from now on the line a second signal writes names
    // them and the `write` that puts them back (leftChangedText).
    void setLeftChanged(std::span<const converter::RegisterWrite> asFound);

private:
    void draw(int percent);
    void drawLine(const std::string& text);
    // The line a second signal writes, from what is known now.
    void secondStopSays();

    Environment& environment_;
    StreamPrompts& prompts_;
    std::string label_ = "Collecting";
    int shownPercent_ = -1;
    std::size_t lineWidth_ = 0;  // of the line drawn, while it shows
    bool onLine_ = false;
    seams::Clock::TimePoint lastDraw_{};
    bool stopped_ = false;     // a stop signal was seen
    bool waiting_ = false;     // a stopped block is being waited out
    std::string busyUntil_;    // while it is: "the EVM stays busy ..."
    std::string leftChanged_;  // "left changed: ..."
};

// What a second signal says as it ends the program: "orvellin-cli: stopped
// at once", and while a stopped block is waited out "orvellin-cli: stopped
// at once; the EVM stays busy with its block until about 10:42:13", the
// local time of day `secondsLeft` after `now` (timeOfDayText).
std::string stoppedAtOnceText();
std::string stoppedAtOnceText(const seams::LocalTime& now, double secondsLeft);

// The local time of day `secondsAhead` after `now`, rounded up to the
// second: "10:42:13".
std::string timeOfDayText(const seams::LocalTime& now, double secondsAhead);

// What a second signal adds while registers are changed: "left changed:
// ADCON, DRATE; to write them back as found: orvellin-cli write ADCON=20
// DRATE=F0". Empty for none.
std::string leftChangedText(std::span<const converter::RegisterWrite> asFound);

}  // namespace orv::commands
