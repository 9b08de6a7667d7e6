// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's collection of a block of conversion results.

#include <algorithm>
#include <chrono>

#include <QCoreApplication>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include "controls/bound_prompts.h"
#include "controls/tc_edit.h"
#include "converter/collect.h"
#include "converter/settling.h"
#include "device/disabled_while.h"
#include "device/panel.h"
#include "device/panel_data.h"
#include "link/link.h"
#include "seams/clock.h"

using namespace orv::converter;

namespace orv::device {

namespace {

constexpr int kViewPage = 45;

// How often at most the window's waiting events are handled while a block
// arrives, on the link's clock: often enough that a click is taken at once
// (a frame at 60 Hz), seldom enough that a block at the wire's pace costs
// little; the items come in batches of as long (converter/item_stream.h).
constexpr std::chrono::milliseconds kDrainInterval{16};
// How often at most what shows the block's progress changes, at a display's
// pace rather than the wire's: the bar and its text, a repaint of about a
// millisecond and a change a screen reader may speak, twice a second; the
// results so far (resultsArrived), which an open Analysis window plots at a
// few milliseconds a replot, once a second.
constexpr std::chrono::milliseconds kBarInterval{500};
constexpr std::chrono::milliseconds kResultsInterval{1000};

// `position` on the bar without the repaint QProgressBar::setValue makes at
// once: with updates off it only takes the value, and turning them on asks
// for one paint with the next events, together with the text's. A bar that
// animates its moves shows the position at once when it is given one past
// it first.
void moveBar(QProgressBar& bar, int position) {
    if (bar.value() == position) {
        return;
    }
    bar.setUpdatesEnabled(false);
    if (position > bar.value() && position < bar.maximum()) {
        bar.setValue(position + 1);
    }
    bar.setValue(position);
    bar.setUpdatesEnabled(true);
}

// The progress bar, and the user interface let run while the items arrive.
// Any handler may run then, and the panel itself may go: the collection then
// ends without touching it again.
//
// At a drain of the window's events, at most every kBarInterval of the
// link's clock, the bar moves and tells how many results are in and the time
// left ("12000 of 65535 results, about 18 s left", also as its accessible
// description), and at most every kResultsInterval the panel signals
// resultsArrived; the first result and the whole count are signalled as
// soon as they are in, and an empty bar (the start, a failure, a stop)
// shows at once. When idle the bar shows no text.
class PanelCollection final : public CollectionView {
public:
    PanelCollection(ZN410Dlg& panel, QProgressBar& bar, const seams::Clock& clock)
        : panel_(&panel), bar_(&bar), clock_(clock) {}

    // The position the bar takes at its next show; one beyond its range
    // (the full bar, or one past the position that the collection gives
    // first, converter/collect.h) changes nothing. An empty bar shows at
    // once.
    void showProgress(int position) override {
        if (position > bar_->maximum()) {
            return;
        }
        position_ = position;
        if (position == 0 && panel_) {
            moveBar(*bar_, 0);
            showText({});
        }
    }
    void showArrived(int arrived, int count, double secondsLeft, int readAhead) override {
        readAhead_ = readAhead;
        arrived_ = arrived;
        count_ = count;
        secondsLeft_ = secondsLeft;
        if (arrived == count) {
            show();
        }
    }

    bool keepGoing() override {
        if (waiting_ || drainDue()) {
            show();
            QCoreApplication::processEvents();
            nextDrain_ = clock_.now() + kDrainInterval;
        }
        return panel_ && !panel_->abandoned();
    }
    bool stopAsked() override { return panel_ && panel_->stopRequested(); }
    // After the last item, while the port is watched, the window runs at
    // the drain's pace as it did while the items came.
    bool keepWatching() override {
        if (drainDue()) {
            QCoreApplication::processEvents();
            nextDrain_ = clock_.now() + kDrainInterval;
        }
        return panel_ && !panel_->abandoned();
    }
    // The wait's countdown is shown result by result: the events are
    // drained after every one.
    void showWaiting(int resultsLeft, double secondsLeft) override {
        waiting_ = true;
        if (panel_) {
            emit panel_->collectionWaiting(resultsLeft, secondsLeft);
        }
    }

private:
    // Once the interval is over, when the items handed over have caught up
    // with those read (a stop then leaves none read and unused), or at the
    // latest one interval later.
    bool drainDue() const {
        const auto now = clock_.now();
        return now >= nextDrain_ && (readAhead_ == 0 || now >= nextDrain_ + kDrainInterval);
    }

    // What arrived since the bar and the results were last shown, each when
    // its interval is over, or at once when the block is in.
    void show() {
        if (!panel_) {
            return;
        }
        const auto now = clock_.now();
        const bool whole = arrived_ == count_;
        if (arrived_ != barShown_ && (whole || now >= nextBar_)) {
            barShown_ = arrived_;
            nextBar_ = now + kBarInterval;
            moveBar(*bar_, position_);
            if (!whole) {
                showText(QString::fromStdString(arrivingText(arrived_, count_, secondsLeft_)));
            }
        }
        if (arrived_ != told_ && (whole || now >= nextResults_)) {
            told_ = arrived_;
            nextResults_ = now + kResultsInterval;
            emit panel_->resultsArrived(arrived_);
        }
    }
    void showText(const QString& text) {
        if (!panel_) {
            return;
        }
        bar_->setFormat(text);
        bar_->setTextVisible(!text.isEmpty());
        bar_->setAccessibleDescription(text);
    }

    QPointer<ZN410Dlg> panel_;
    QProgressBar* bar_;  // a child of the panel
    const seams::Clock& clock_;
    seams::Clock::TimePoint nextDrain_{};  // the first item drains at once
    seams::Clock::TimePoint nextBar_{};    // and shows on the bar
    seams::Clock::TimePoint nextResults_{};
    int position_ = 0;  // the bar's position at its next show
    int arrived_ = 0;
    int count_ = 0;
    double secondsLeft_ = 0.0;
    int barShown_ = 0;
    int told_ = 0;
    int readAhead_ = 0;
    bool waiting_ = false;  // a stopped block is waited out
};

}  // namespace

std::optional<int> ZN410Dlg::dataCount() const {
    const auto count = parseDataCount(dataCount_->text().toStdString());
    return count ? std::optional(count->count) : std::nullopt;
}

void ZN410Dlg::StartAcquisition() {
    bool windowStays = true;
    {
        // The lease is the link's, which outlives this window.
        const link::Link::Lease lease = link_.tryLease();
        if (!lease.held()) {
            return;
        }
        const DisabledWhile disabled(startButton_);
        windowStays = collect();
    }
    if (windowStays) {
        emit acquisitionFinished();
    }
}

// How many of the next `count` results may be the filter's settling: all
// that a register write sent since the last block spoils (one that changed
// nothing the filter depends on is counted too: the window does not know
// what each write changed on the converter), or what an earlier block left.
// The block still takes exactly `count` results; only figures leave these
// out.
int ZN410Dlg::settlingAhead(const BlockSettings& settings, int count) {
    const std::uint64_t writes = link_.framesSent(link::Command::WriteReg);
    if (writes != data_.registerWritesSeen) {
        data_.registerWritesSeen = writes;
        data_.settlingDue = settlingResults(settings.scale.rateHz.value_or(0.0));
    }
    return std::min(data_.settlingDue, count);
}

// False when the window went away while the user interface ran: it then
// returns at once, touching nothing of the window.
bool ZN410Dlg::collect() {
    const auto count = parseDataCount(dataCount_->text().toStdString());
    if (!count) {
        prompts_.message(this, "Data count should be from 1 to 65535 !", "Error occured !");
        return true;
    }
    if (count->defaulted) {
        dataCount_->setText(QString::number(kDefaultDataCount));
    }
    // The previous collection's items are released before the next one's
    // are allocated.
    inFlight_ = {};
    setScrollInfo({.minimum = 0, .maximum = count->count - 1, .page = kViewPage, .position = 0});

    collecting_ = true;
    stopRequested_ = abandoned_ = false;
    const QPointer<ZN410Dlg> alive(this);
    PanelCollection view(*this, *progress_, link_.clock());
    controls::BoundPrompts prompts(prompts_, this);
    const BlockSettings settings = settingsOf(data_.image);
    const int settling = settlingAhead(settings, count->count);
    const int status = collectBlock(link_, prompts, settings, count->count, view, inFlight_);
    if (!alive) {
        return false;
    }
    collecting_ = false;
    if (status == kCollectionStopped || status == link::link_status::kSuccess) {
        // The converter made every result of the block, also of a stopped one.
        data_.settlingDue -= settling;
    }
    if (status == kCollectionStopped) {
        progress_->setValue(0);
    } else if (status == link::link_status::kSuccess) {
        inFlight_.settlingResults = settling;
        data_.block = inFlight_;
        AnalyseSamples();
        DrawChart(0);
        emit samplesChanged();
    }
    return true;
}

}  // namespace orv::device
