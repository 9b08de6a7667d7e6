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
// arrives, on the link's clock: often enough that a click is taken at once,
// seldom enough that a block at the wire's pace costs little.
constexpr std::chrono::milliseconds kDrainInterval{8};
// How often at most the bar's text changes: a new text is a repaint and a
// change a screen reader may speak, and a quarter second reads as smooth.
constexpr std::chrono::milliseconds kTextInterval{250};

// The progress bar, and the user interface let run while the items arrive.
// Any handler may run then, and the panel itself may go: the collection then
// ends without touching it again.
//
// At every drain of the window's events the panel signals resultsArrived,
// and the bar tells how many results are in and the time left ("12000 of
// 65535 results, about 18 s left", also as its accessible description), at
// most every kTextInterval; the whole count is signalled as soon as it is
// in. When idle the bar shows no
// text.
class PanelCollection final : public CollectionView {
public:
    PanelCollection(ZN410Dlg& panel, QProgressBar& bar, const seams::Clock& clock)
        : panel_(&panel), bar_(&bar), clock_(clock) {}

    void showProgress(int position) override {
        bar_->setValue(position);
        if (position == 0) {
            showText({});
        }
    }
    void showArrived(int arrived, int count, double secondsLeft, int readAhead) override {
        readAhead_ = readAhead;
        arrived_ = arrived;
        count_ = count;
        secondsLeft_ = secondsLeft;
        if (arrived == count) {
            tell();
        }
    }

    bool keepGoing() override {
        if (waiting_ || drainDue()) {
            tell();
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

    // What arrived since the last time, if anything did.
    void tell() {
        if (!panel_ || arrived_ == told_) {
            return;
        }
        told_ = arrived_;
        if (arrived_ < count_ && clock_.now() >= nextText_) {
            showText(QString::fromStdString(arrivingText(arrived_, count_, secondsLeft_)));
            nextText_ = clock_.now() + kTextInterval;
        }
        emit panel_->resultsArrived(arrived_);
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
    seams::Clock::TimePoint nextText_{};   // and shows its text
    int arrived_ = 0;
    int count_ = 0;
    double secondsLeft_ = 0.0;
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
