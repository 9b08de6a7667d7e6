// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "capture/capture.h"
#include "capture/trend.h"
#include "capture/trend_writer.h"
#include "characterise/long_run.h"

namespace orv::link {
class Link;
}  // namespace orv::link

namespace orv::controls {
class WindowPrompts;
}  // namespace orv::controls

namespace orv::device {
class ZN410Dlg;
struct PanelData;
}  // namespace orv::device

namespace orv::analysis_view {
class AnalysisWindow;
}  // namespace orv::analysis_view

namespace orv::app {

// One run of the Analysis window's "Repeat": a long run (characterise/
// long_run.h: the step and stop rules of the command line's `log`), its plan
// made through the log command's options and checks, whose
// blocks the device panel's own "Start get ADC data" collects (so that the
// chart, the Analysis window and the main window see each block as they see
// any), each measured into a row that goes to the trend file, flushed there,
// and to the window's trend. One block is in flight at a time; the next
// collection starts from the event loop once the last has ended, never from
// inside it.
//
// It ends when its owner stops it: Repeat unchecked or the Analysis window
// closed wait the block in flight out (the panel reads and discards the
// rest, as the EVM sends it whatever the host does) and end the run once it
// has, the status line counting down what is left; the main window closed
// abandons it, the block in flight left unread. It ends by the long run's
// rules (a collection that fails, its message the panel's, or is stopped;
// the registers or the data count changed, as a trend holds blocks of one
// setting; a row that cannot be written, with a message naming the file and
// the cause), and before a collection when the panel went, the EVM is lost
// or another operation holds it (the link's lease). The file keeps every
// row written; the window says why it ended.
class RepeatRun final : public QObject, private characterise::LongRunView {
public:
    // `ended` runs when the run ends by itself or once a stop has ended it,
    // for the owner to let it go (with deleteLater: the run may be inside a
    // collection then).
    RepeatRun(device::ZN410Dlg& panel, const device::PanelData& data, link::Link& link,
              controls::WindowPrompts& prompts, analysis_view::AnalysisWindow& window,
              std::function<void()> ended, QObject* parent = nullptr);

    // Creates the trend file at `path` with the header of `info` (its
    // creation time is the run's start) for blocks of `count` results, shows
    // the empty trend and starts the first collection. False when the log
    // command refuses the file, the count or the reference (in the command
    // line's words) or the file could not be created: its message was given
    // and nothing started.
    bool start(const std::string& path, capture::CaptureInfo info, int count);
    // Ends the run as its owner asks (Repeat unchecked): a block in flight is
    // waited out first, the status line saying what is left ("Waiting for
    // the EVM to finish the block: 40 results, about 5 s"), and the run then
    // ends, saying so, and `ended` runs; at once without a block in flight.
    void stop();
    // Ends the run at once, a block in flight left unread (the main window
    // closes); `ended` does not run.
    void abandon();

    std::size_t blocks() const { return trend_.rowsWritten(); }

private:
    std::optional<characterise::LongRunPlan> logPlanOf(const std::string& path,
                                                       const capture::CaptureInfo& info, int count);
    void collectNext();
    void collectionEnded();
    void showWaiting(int resultsLeft, double secondsLeft);
    int collectionStatus() const;
    QString reasonOf(characterise::LongRunEnd end) const;
    void fail(const QString& reason);
    void end(const QString& reason);
    void showBlocks();
    // The long run's view: the rows go to the window's trend as well.
    void blockStarted(std::size_t) override {}
    void blockDone(std::size_t number, const capture::TrendRow& row) override;

    QPointer<device::ZN410Dlg> panel_;
    const device::PanelData& data_;
    link::Link& link_;
    controls::WindowPrompts& prompts_;
    QPointer<analysis_view::AnalysisWindow> window_;
    std::function<void()> ended_;
    capture::TrendWriter trend_;
    std::optional<characterise::LongRun> run_;  // made at the start, which is the trend's
    bool inFlight_ = false;                     // a collection of this run is running
    bool collected_ = false;                    // and the panel has its block
    bool stopping_ = false;                     // the owner stopped it: its block is waited out
    bool over_ = false;
};

}  // namespace orv::app
