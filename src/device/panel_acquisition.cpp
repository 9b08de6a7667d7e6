// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's collection of a block of conversion results.

#include <algorithm>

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

using namespace orv::converter;

namespace orv::device {

namespace {

constexpr int kViewPage = 45;

// The progress bar, and the user interface let run after every item. Any
// handler may run then, and the panel itself may go: the collection then
// ends without touching it again.
class PanelCollection final : public CollectionView {
public:
    PanelCollection(ZN410Dlg& panel, QProgressBar& bar) : panel_(&panel), bar_(&bar) {}

    void showProgress(int position) override { bar_->setValue(position); }

    bool keepGoing() override {
        QCoreApplication::processEvents();
        return panel_ && !panel_->abandoned();
    }
    bool stopAsked() override { return panel_ && panel_->stopRequested(); }
    void showWaiting(int resultsLeft, double secondsLeft) override {
        if (panel_) {
            emit panel_->collectionWaiting(resultsLeft, secondsLeft);
        }
    }

private:
    QPointer<ZN410Dlg> panel_;
    QProgressBar* bar_;  // a child of the panel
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
    PanelCollection view(*this, *progress_);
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
