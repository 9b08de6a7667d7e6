// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "commands/fields.h"

namespace orv::commands {

namespace {

constexpr int kFull = 100;
constexpr int kBarWidth = 40;

// "the EVM stays busy with its block until about 10:42:13".
std::string busyUntilText(const seams::LocalTime& now, double secondsLeft) {
    return "the EVM stays busy with its block until about " + timeOfDayText(now, secondsLeft);
}

}  // namespace

ProgressView::ProgressView(Environment& environment, StreamPrompts& prompts)
    : environment_(environment), prompts_(prompts) {}

// The collection steps one past a position and back, and returns to 0 when
// it ends: only a percentage above the one shown, and not above 100, counts.
void ProgressView::showProgress(int position) {
    const bool told = environment_.progress != nullptr;
    if ((!environment_.errIsTerminal && !told) || position > kFull || position <= shownPercent_) {
        return;
    }
    const auto now = environment_.clock.now();
    if (shownPercent_ >= 0 && position < kFull && now - lastDraw_ < kRedrawInterval) {
        return;
    }
    lastDraw_ = now;
    if (told) {
        environment_.progress(label_, position);
    }
    if (environment_.errIsTerminal) {
        draw(position);
    } else {
        shownPercent_ = position;
    }
}

// Once seen, a stop stays asked: the run ends after the block in flight.
bool ProgressView::stopAsked() {
    if (!stopped_ && environment_.stopRequested) {
        stopped_ = environment_.stopRequested();
    }
    return stopped_;
}

// Nothing is shown for a block already out: the wait's last word, or a stop
// after its last result.
void ProgressView::showWaiting(int resultsLeft, double secondsLeft) {
    if (resultsLeft <= 0) {
        if (waiting_) {
            busyUntil_.clear();  // the EVM is listening again
            secondStopSays();
        }
        waiting_ = false;
        return;
    }
    const bool begins = !waiting_;
    waiting_ = true;
    const std::string text = converter::waitingText(resultsLeft, secondsLeft);
    if (begins) {
        busyUntil_ = busyUntilText(environment_.clock.localTime(), secondsLeft);
        secondStopSays();
    }
    if (!environment_.errIsTerminal) {
        if (begins) {
            prompts_.note(text);
        }
        return;
    }
    const auto now = environment_.clock.now();
    if (begins || now - lastDraw_ >= kRedrawInterval) {
        lastDraw_ = now;
        drawLine(text);
    }
}

void ProgressView::setLeftChanged(std::span<const converter::RegisterWrite> asFound) {
    leftChanged_ = leftChangedText(asFound);
    secondStopSays();
}

void ProgressView::secondStopSays() {
    if (!environment_.secondStopSays) {
        return;
    }
    std::string line = stoppedAtOnceText();
    for (const std::string* part : {&busyUntil_, &leftChanged_}) {
        if (!part->empty()) {
            line += "; " + *part;
        }
    }
    environment_.secondStopSays(line);
}

void ProgressView::draw(int percent) {
    shownPercent_ = percent;
    const int filled = kBarWidth * percent / kFull;
    std::string line = label_ + " [";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    line += "] " + std::to_string(percent) + " %";
    drawLine(line);
}

// A line shorter than the one it replaces (a label's time left going down,
// the wait's line after the bar) blanks the rest of that.
void ProgressView::drawLine(const std::string& text) {
    std::string line = "\r" + text;
    if (text.size() < lineWidth_) {
        line.append(lineWidth_ - text.size(), ' ');
    }
    environment_.err << line << std::flush;
    lineWidth_ = std::max(lineWidth_, text.size());
    onLine_ = true;
}

void ProgressView::clear() {
    if (!onLine_) {
        return;
    }
    environment_.err << '\r' << std::string(lineWidth_, ' ') << '\r' << std::flush;
    lineWidth_ = 0;
    onLine_ = false;
}

void ProgressView::restart() {
    clear();
    shownPercent_ = -1;
}

std::string stoppedAtOnceText() {
    return std::string(kMessagePrefix) + "stopped at once";
}

std::string stoppedAtOnceText(const seams::LocalTime& now, double secondsLeft) {
    return stoppedAtOnceText() + "; " + busyUntilText(now, secondsLeft);
}

std::string timeOfDayText(const seams::LocalTime& now, double secondsAhead) {
    constexpr long long kDay = 24 * 3600;
    constexpr double kMilli = 1000.0;
    const double since = now.hour * 3600.0 + now.minute * 60.0 + now.second +
                         now.millisecond / kMilli + std::max(secondsAhead, 0.0);
    const long long until = static_cast<long long>(std::ceil(since)) % kDay;
    char time[16];
    std::snprintf(time, sizeof time, "%02lld:%02lld:%02lld", until / 3600, until / 60 % 60,
                  until % 60);
    return time;
}

std::string leftChangedText(std::span<const converter::RegisterWrite> asFound) {
    if (asFound.empty()) {
        return {};
    }
    std::string names;
    for (const converter::RegisterWrite& write : asFound) {
        names +=
            (names.empty() ? "" : ", ") + std::string(converter::kRegisterNames[write.address]);
    }
    return "left changed: " + names + "; to write them back as found: " + writeCommandText(asFound);
}

}  // namespace orv::commands
