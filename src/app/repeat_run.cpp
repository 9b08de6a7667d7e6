// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/repeat_run.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <chrono>
#include <cstdint>

#include "analysis_view/analysis_window.h"
#include "app/analysis_controller.h"
#include "commands/command_table.h"
#include "commands/keyed_options.h"
#include "controls/window_prompts.h"
#include "converter/collect.h"
#include "device/panel.h"
#include "device/panel_data.h"
#include "link/link.h"

using namespace orv::device;
using namespace orv::link;

namespace orv::app {

namespace {

constexpr const char* kCaption = "Repeat";

QString blocksText(std::size_t count) {
    return count == 1 ? QStringLiteral("1 block") : QStringLiteral("%1 blocks").arg(count);
}

}  // namespace

RepeatRun::RepeatRun(ZN410Dlg& panel, const PanelData& data, Link& link,
                     controls::WindowPrompts& prompts, analysis_view::AnalysisWindow& window,
                     std::function<void()> ended, QObject* parent)
    : QObject(parent),
      panel_(&panel),
      data_(data),
      link_(link),
      prompts_(prompts),
      window_(&window),
      ended_(std::move(ended)) {
    connect(&panel, &ZN410Dlg::samplesChanged, this, [this] { collected_ = inFlight_; });
    connect(&panel, &ZN410Dlg::acquisitionFinished, this, &RepeatRun::collectionEnded);
    connect(&panel, &ZN410Dlg::collectionWaiting, this, &RepeatRun::showWaiting);
}

bool RepeatRun::start(const std::string& path, capture::CaptureInfo info, int count) {
    // Until the owner stops it: no number of blocks, no time.
    const std::optional<characterise::LongRunPlan> plan = logPlanOf(path, info, count);
    if (!plan) {
        return false;
    }
    run_.emplace(*plan, info, trend_, link_.clock());
    info.created = run_->startUtc();
    const auto blockSize = std::size_t(count);
    if (!trend_.create(path, capture::trendHeader(info, blockSize))) {
        over_ = true;
        prompts_.message(window_, trend_.error(), kCaption, seams::MessageIcon::Error);
        return false;
    }
    const QString name =
        QFileInfo(QDir::fromNativeSeparators(QString::fromStdString(path))).fileName();
    window_->showTrend({.info = info, .count = blockSize, .rows = {}},
                       QStringLiteral("Repeat into ") + name + QStringLiteral(", started ") +
                           dateTimeText(run_->startUtc()) + QStringLiteral(" UTC"));
    showBlocks();
    QTimer::singleShot(0, this, &RepeatRun::collectNext);
    return true;
}

// The plan as the log command takes it: the trend file, the count and the
// reference, each checked by its type, then together, so that Repeat
// refuses what the command line's log refuses, in its words (a message, and
// nothing started).
std::optional<characterise::LongRunPlan> RepeatRun::logPlanOf(const std::string& path,
                                                              const capture::CaptureInfo& info,
                                                              int count) {
    try {
        commands::KeyedOptions options(*commands::commandNamed("log"));
        options.set("output", path, path);
        options.set("count", std::int64_t{count}, std::to_string(count));
        options.set("vref", info.scale.vref, QString::number(info.scale.vref).toStdString());
        return std::get<commands::LogOptions>(options.checked()).plan;
    } catch (const commands::Refusal& refusal) {
        over_ = true;
        prompts_.message(window_, refusal.text, kCaption, seams::MessageIcon::Error);
        return std::nullopt;
    }
}

// The panel's collection goes on inside the event loop: the run ends from
// collectionEnded once it has read the rest.
void RepeatRun::stop() {
    if (over_ || stopping_) {
        return;
    }
    if (inFlight_ && panel_) {
        stopping_ = true;
        panel_->requestStop();
        return;
    }
    fail(QString());
}

void RepeatRun::abandon() {
    if (inFlight_ && panel_) {
        panel_->abandonCollection();
    }
    end(QString());
}

// The last call, with nothing left, leaves the text until the run's end
// replaces it.
void RepeatRun::showWaiting(int resultsLeft, double secondsLeft) {
    if (stopping_ && !over_ && window_ && resultsLeft > 0) {
        window_->setRepeatStatus(
            QString::fromStdString(converter::waitingText(resultsLeft, secondsLeft)));
    }
}

// The collection lets the user interface run until it ends, and the panel
// signals its end meanwhile (collectionEnded); anything may happen then, the
// run ending and going included.
void RepeatRun::collectNext() {
    if (over_) {
        return;
    }
    if (!panel_) {
        fail(QStringLiteral("the device panel closed"));
        return;
    }
    if (!link_.isOpen()) {
        fail(QStringLiteral("the EVM was lost"));
        return;
    }
    if (link_.busy()) {
        fail(QStringLiteral("the EVM was busy with another operation"));
        return;
    }
    if (const auto end = run_->startBlock(*this)) {
        fail(reasonOf(*end));
        return;
    }
    inFlight_ = true;
    collected_ = false;
    const QPointer<RepeatRun> alive(this);
    panel_->StartAcquisition();
    if (alive && inFlight_) {
        // Ended without a word: the panel went away during the collection.
        inFlight_ = false;
        fail(QStringLiteral("the device panel closed"));
    }
}

void RepeatRun::collectionEnded() {
    if (!inFlight_) {
        return;  // a collection of the user's, or one this run dropped
    }
    inFlight_ = false;
    if (stopping_) {
        fail(QString());  // as the owner asked, the block waited out
        return;
    }
    if (const auto end = run_->endBlock(collectionStatus(), data_.block, *this)) {
        if (*end == characterise::LongRunEnd::FileFailed) {
            prompts_.message(window_, run_->error(), kCaption, seams::MessageIcon::Error);
        }
        fail(reasonOf(*end));
        return;
    }
    showBlocks();
    QTimer::singleShot(0, this, &RepeatRun::collectNext);
}

void RepeatRun::blockDone(std::size_t, const capture::TrendRow& row) {
    if (window_) {
        window_->addTrendRow(row);
    }
}

// How the panel's collection ended, as a collection's status: its block is
// on the chart, or it was stopped, or it failed (the panel gave the message
// and keeps the link's status to itself).
int RepeatRun::collectionStatus() const {
    if (collected_) {
        return link_status::kSuccess;
    }
    if (panel_ && panel_->stopRequested()) {
        return converter::kCollectionStopped;
    }
    return link_.isOpen() ? link_status::kReadFault : link_status::kDeviceNotConnected;
}

// What the window says of a run that ended by itself.
QString RepeatRun::reasonOf(characterise::LongRunEnd end) const {
    using characterise::LongRunEnd;
    switch (end) {
        case LongRunEnd::Finished:
            break;
        case LongRunEnd::Stopped:
            return QStringLiteral("the collection was stopped");
        case LongRunEnd::EvmFailed:
            return link_.isOpen() ? QStringLiteral("the collection failed")
                                  : QStringLiteral("the EVM was lost");
        case LongRunEnd::FileFailed:
            return QStringLiteral("the trend file could not be written");
        case LongRunEnd::SettingsChanged:
            return QStringLiteral("the registers or the data count changed");
    }
    return QString();
}

void RepeatRun::fail(const QString& reason) {
    end(reason);
    if (ended_) {
        ended_();
    }
}

void RepeatRun::end(const QString& reason) {
    if (over_) {
        return;
    }
    over_ = true;
    inFlight_ = false;
    // A file that failed a write was closed by then, its message given.
    if (trend_.isOpen() && !trend_.close()) {
        prompts_.message(window_, trend_.error(), kCaption, seams::MessageIcon::Error);
    }
    if (window_) {
        window_->setRepeatStatus(QStringLiteral("Repeat stopped after ") + blocksText(blocks()) +
                                 (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason) +
                                 QStringLiteral("."));
    }
}

void RepeatRun::showBlocks() {
    if (window_) {
        window_->setRepeatStatus(QStringLiteral("Repeating: ") + blocksText(blocks()));
    }
}

}  // namespace orv::app
