// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "capture/collected_block.h"
#include "chart/chart_colours.h"
#include "chart/scroll.h"
#include "converter/samples.h"

class QComboBox;
class QFrame;
class QImage;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTabBar;

namespace orv::link {
class Link;
}  // namespace orv::link

namespace orv::converter {
struct BlockSettings;
}  // namespace orv::converter

namespace orv::controls {
class CTCEdit;
class WindowPrompts;
}  // namespace orv::controls

namespace orv::chart {
class ChartView;
class Swatch;
}  // namespace orv::chart

namespace orv::device {

class ZN410ALLDlg;
class ZN410CALDlg;
class ZN410CLOCKDlg;
class ZN410IODlg;
class ZN410MUXDlg;
class ZN410POWERDlg;
class ZN410STATUSDlg;
struct PanelData;

// The device panel's window: the tab control with the seven register pages,
// the gain and data-rate lists, "Write" and "Read", the data count and the
// acquisition and chart area. The main window builds one after each
// detection that finds the converter's EVM and deletes it on the next
// "Detect EVM"; everything worth keeping lives in `PanelData`, which the
// main window holds for the whole run.
class ZN410Dlg final : public QWidget {
    Q_OBJECT
public:
    // The tab control's pages, by index.
    enum Tab { kMuxTab, kClocksTab, kGpioTab, kPowerTab, kCalTab, kStatusTab, kAllRegsTab };

    // Builds the window and initialises it, which reads the registers.
    ZN410Dlg(PanelData& panelData, link::Link& link, controls::WindowPrompts& prompts,
             QWidget* parent);

    void OnSelchangeTab();
    // Sends the register of the page in view, then ADCON and DRATE; from
    // "All Regs" every register of its Write column; from "Cal" nothing.
    void OnWrite();
    // Reads all eleven registers into the image, then shows it everywhere.
    void OnRead();
    // Shows the image as a Read does: everywhere, the All Regs Read column
    // too. For an image read by someone else (a board that came back).
    void ShowReadImage();
    void OnChangeDataCount();
    void OnSelchangeGain();
    void OnSelchangeDataRate();

    // Shows the register image on the gain and data-rate lists and on every
    // page.
    void DistributeImage();

    // Marks every list, field and box (the gain and data-rate lists, every
    // page's) whose value differs from what the device holds, the register
    // image, and shows the note beside "Write" while any does. Run after
    // every change of either.
    void showUnsent();
    // Some value differs from what the device holds.
    bool unsent() const { return unsent_; }

    // "Start get ADC data": collects a block of the data count's items and,
    // when all arrived with good check bytes, makes it the block on the
    // chart (PanelData::block, the sample list) and shows it. The window
    // stays responsive meanwhile.
    void StartAcquisition();
    // The results a collection started now would collect, as it reads the
    // data count; empty when the count asks for none.
    std::optional<int> dataCount() const;
    bool collecting() const { return collecting_; }
    // Stops a running collection after its current item, without a
    // message: the rest of the block is read and discarded first, as the
    // EVM sends it whatever the host does (converter::CollectionView::
    // stopAsked), `collectionWaiting` telling what is left, so that the next
    // command finds the EVM listening. The sample list keeps the block it
    // had.
    void requestStop() { stopRequested_ = true; }
    // Ends a running collection after its current item at once, the rest
    // of the block left unread: for the program's end, when what the EVM
    // still sends is the next detection's to handle. The sample list keeps
    // the block it had.
    void abandonCollection() { stopRequested_ = abandoned_ = true; }
    // Either of the two was asked of the collection running or last run.
    bool stopRequested() const { return stopRequested_; }
    bool abandoned() const { return abandoned_; }
    // The items of the last collection started from this window, as far as
    // they arrived.
    const converter::RawBlock& rawBlock() const { return inFlight_.items; }
    // The collection running or last run from this window: its settings,
    // start and port, and its items as far as they arrived (resultsArrived
    // tells how far).
    const capture::CollectedBlock& inFlight() const { return inFlight_; }

    // Shows the statistics of the sample list and sets the chart's scale.
    void AnalyseSamples();
    // Draws the chart with sample `first` at its left edge.
    void DrawChart(int first);
    void OnHScroll(chart::ScrollRequest request);
    // The colour choice of swatch `index` (scale, grid, line, background).
    void OnSwatchClicked(int index);
    const chart::ChartColours& colours() const { return colours_; }

    // "Save File": the sample list as a text file the user names, with the
    // raw items of the same block beside it as a ".bin" file. A name whose
    // raw file exists already gives both files a new time-stamped name.
    void OnSaveFile();

    // Writes the register image into the profile at `path`; says so when
    // that fails, and then the old file is left whole.
    void SaveProfile(const std::string& path);
    // Puts a profile's registers into the All Regs Write column, the image
    // and every page, and empties the sample list, the chart and the
    // statistics. A profile for another EVM changes nothing. Sends nothing.
    void LoadProfile(const std::string& path);

signals:
    // A collection has ended, whatever its outcome; its lease on the EVM
    // has ended too.
    void acquisitionFinished();
    // The sample list holds another block, or none.
    void samplesChanged();
    // A stopped collection waits its block out (requestStop): `resultsLeft`
    // results still to come, at least `secondsLeft` seconds; signalled when
    // the wait begins, after every result discarded and with 0 at its end.
    void collectionWaiting(int resultsLeft, double secondsLeft);
    // While a collection runs: `count` of its results have arrived, their
    // items at the start of `inFlight().items`. Signalled as they arrive, at
    // a display's pace (at most once a second of the link's clock), and once
    // with the whole count before the block is checked; not after a stop.
    void resultsArrived(int count);
    // A line for the window's status line: what a Write, Read, calibration
    // or Save File sent, read or wrote ("Wrote MUX 0x01, ADCON 0x20, DRATE 0xF0",
    // "Read 11 registers", "Sent SELFCAL"); a failure says nothing here.
    void said(const QString& text);
    // "Analysis" was pressed.
    void analysisRequested();
    // "Noise Table" was pressed.
    void noiseTableRequested();

private:
    void buildControls();
    void buildAcquisitionArea();
    void fitTabArea();
    void createPages();
    void OnInitDialog();
    void writeFromPage(Tab tab);
    void writeAllRegisters();
    bool writeAndShow(std::uint8_t address, std::uint8_t value);
    void writeAndKeep(std::uint8_t address, std::uint8_t value);
    void readBackIo();
    void deviceHolds(std::uint8_t address, std::uint8_t value);
    void sayWritten();
    bool collect();
    int settlingAhead(const converter::BlockSettings& settings, int count);
    void connectChart();
    void setScrollInfo(const chart::ScrollInfo& info);
    QImage chartPicture(int first);
    void moveToNewStamp();

    PanelData& data_;
    link::Link& link_;
    controls::WindowPrompts& prompts_;

    QTabBar* tab_ = nullptr;
    QFrame* tabArea_ = nullptr;
    ZN410MUXDlg* muxPage_ = nullptr;
    ZN410CLOCKDlg* clocksPage_ = nullptr;
    ZN410IODlg* gpioPage_ = nullptr;
    ZN410POWERDlg* powerPage_ = nullptr;
    ZN410CALDlg* calPage_ = nullptr;
    ZN410STATUSDlg* statusPage_ = nullptr;
    ZN410ALLDlg* allPage_ = nullptr;
    std::array<QWidget*, 7> pages_{};  // in tab order

    QComboBox* dataRateList_ = nullptr;
    QComboBox* gainList_ = nullptr;
    QPushButton* writeButton_ = nullptr;
    QPushButton* readButton_ = nullptr;
    QLabel* unsentNote_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QPushButton* analysisButton_ = nullptr;
    controls::CTCEdit* dataCount_ = nullptr;
    chart::ChartView* chart_ = nullptr;
    QScrollBar* scrollBar_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLineEdit* minimum_ = nullptr;
    QLineEdit* maximum_ = nullptr;
    QLineEdit* average_ = nullptr;
    std::array<chart::Swatch*, 4> swatches_{};  // scale, grid, line, background
    QLineEdit* logFilePath_ = nullptr;
    QPushButton* saveFile_ = nullptr;

    chart::ChartColours colours_;
    chart::ScrollInfo scroll_;          // the bar as the chart reads it: range, page, position
    capture::CollectedBlock inFlight_;  // the last collection started here, as far as it came
    bool collecting_ = false;
    bool stopRequested_ = false;
    bool abandoned_ = false;
    bool unsent_ = false;
    // While the window is built or the image shown, lists and pages change
    // one by one: the marks wait for all of them (showUnsent does nothing).
    bool holdMarks_ = true;
    // The registers the running Write had confirmed, address and value.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> written_;
};

}  // namespace orv::device
