// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "seams/clock.h"
#include "seams/prompts.h"

class QWidget;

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

class RepeatRun;

// "2026-12-11 14:05:09".
QString dateTimeText(const seams::LocalTime& time);
// "Collected 2026-12-11 14:05:09": where a block on the chart came from.
QString collectedText(const seams::LocalTime& started);

// The main window's one Analysis window: made on first use, opened on the
// block on the chart, and following every new block while it is open. A
// block it has shown already is not shown again on reopening, so that the
// settings the user changed for it stay. A block opened from a file stays
// in the window the same way, until the chart's block next changes.
//
// The window's "Repeat" runs here (`RepeatRun`), over the device panel's
// own collection: it asks for the trend file, writes its header and
// collects block after block into it until Repeat is unchecked or the
// Analysis window closes (the block in flight waited out first), the main
// window closes (at once) or the run fails; "Open Trend…" shows a trend file in the window's
// Trend tab.
//
// While the panel collects, the window's Block view draws the results so
// far (resultsArrived); a collection that ends without a block brings the
// block shown back.
class AnalysisController final : public QObject {
    Q_OBJECT
public:
    // `link` is where a repeat finds the port's name and the clock.
    AnalysisController(const device::PanelData& data, link::Link& link,
                       controls::WindowPrompts& prompts, QWidget* owner);
    ~AnalysisController() override;

    // The writer the captures saved from the window name: "orvellin 1.1.0.3".
    void setTool(std::string tool) { tool_ = std::move(tool); }

    // Shows the window, on the block on the chart, in front.
    void open();
    // "Open Capture…": asks for a capture or a text file of "Save File" and
    // shows its block in the window, in front. A capture brings its
    // settings; a text file has none and shows at gain 1, 30000 SPS and
    // 2.5 V for the user to set. A file that cannot be read is refused with
    // a message that says why (a broken line by its number), and the window
    // keeps what it showed. Needs no EVM.
    void openFile();
    // The block on the chart changed (a collection ended well, a profile
    // emptied the chart).
    void follow();

    // "Open Trend…": asks for a trend file and shows its rows in the
    // window's Trend tab, in front. A file that cannot be read is refused
    // with a message that says why (a broken line by its number), and the
    // window keeps what it showed; so is any while a repeat writes the
    // trend in the tab. A last row cut short is left out, and the caption
    // over the trend says so. Needs no EVM.
    void openTrend();

    // "Save Capture…" of the window, from the File menu: the window in front
    // and its button's command, which does nothing without a block.
    void saveCapture();
    // What F1 in the window calls with the manual's section of the view in
    // sight (app/help_topics.h); set before the window is first made.
    void setHelp(std::function<void(const std::string&)> openManual) {
        openManual_ = std::move(openManual);
    }
    // The window in front on its Trend tab.
    void openTrendView();

    // The device panel a repeat collects with; null when there is none.
    void setPanel(device::ZN410Dlg* panel);
    // Ends a repeat at once if one runs, the block in flight left unread
    // (the main window closes: the program ends).
    void abandonRepeat();
    bool repeating() const { return run_ != nullptr; }

    // The window once made; null before the first open.
    analysis_view::AnalysisWindow* window() const;

signals:
    // A line for the main window's status line ("Saved capture
    // /path/file.csv (65535 results)").
    void said(const QString& text);

private:
    // A file the user opens, read whole.
    struct OpenedFile {
        std::string path;
        std::string bytes;
    };
    // Asks for a file to open with `filters` from the data files' folder
    // and reads it whole: nothing after a cancel, or after a message under
    // `caption` that says why it could not be read.
    std::optional<OpenedFile> openedFile(const char* caption,
                                         std::vector<seams::FileFilter> filters,
                                         std::size_t mostBytes);
    // "Cannot read the file "PATH": WHY." under `caption`.
    void refuseFile(const std::string& path, const std::string& why, const char* caption);
    analysis_view::AnalysisWindow& madeWindow();
    std::function<void(const std::string&)> openManual_;
    // The window, made if need be, caught up with the block on the chart.
    void catchUp();
    void bringToFront();
    void showChartBlock();
    void showFileBlock(const std::string& path, bool isCapture, capture::Capture block);
    void onRepeatToggled(bool on);
    void startRepeat();
    // Why a repeat cannot start now, or nothing.
    std::optional<std::string> repeatRefusal() const;
    // Lets the run go and unchecks Repeat.
    void dropRun();
    // `count` results of the panel's collection have arrived.
    void showResultsSoFar(int count);

    const device::PanelData& data_;
    link::Link& link_;
    controls::WindowPrompts& prompts_;
    QWidget* owner_;
    std::string tool_ = "orvellin";
    QPointer<analysis_view::AnalysisWindow> window_;
    QPointer<device::ZN410Dlg> panel_;
    RepeatRun* run_ = nullptr;  // a child, while a repeat runs
    unsigned blockNumber_ = 0;  // counts the changes of the chart's block
    // The change the window has caught up with, plus one; 0: none yet.
    unsigned shownNumber_ = 0;
    std::vector<std::int32_t> soFar_;  // the codes of the results so far, reused
};

}  // namespace orv::app
