// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QPointer>
#include <optional>
#include <string>

#include "app/analysis_controller.h"
#include "app/version_info.h"
#include "controls/folder_prompts.h"
#include "device/panel_data.h"
#include "link/serial_device.h"

class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QTimer;

namespace orv::link {
class Link;
}  // namespace orv::link

namespace orv::seams {
class Prompts;
}  // namespace orv::seams

namespace orv::controls {
class ValueLabel;
class WindowPrompts;
}  // namespace orv::controls

namespace orv::device {
class ZN410Dlg;
}  // namespace orv::device

namespace orv::characterise_view {
class NoiseTableWindow;
}  // namespace orv::characterise_view

namespace orv::app {

class ManualWindow;
class PortChoice;

// System-menu command identifiers, compared after masking with 0xFFF0.
enum SysCommand : int {
    kSysAbout = 0x0010,
    kSysLoadProfile = 0x0110,
    kSysSaveProfile = 0x0120,
    kSysAnalysis = 0x0130,
    kSysOpenCapture = 0x0140,
    kSysNoiseTable = 0x0150,
    kSysOpenTrend = 0x0160,
    kSysClose = 0xF060,
};

// The main window: the EVM selector, "Detect EVM", the port status, the
// window menu and, once the converter's EVM has been found, the device
// panel. It uses the link and the prompts; it owns neither. It keeps the
// panel's data for the whole run and builds a new panel window for every
// detection.
class COrvellinDlg final : public QDialog {
    Q_OBJECT
public:
    // `version` is the program's version resource, or null when it has none;
    // the title and the About box show what it holds.
    COrvellinDlg(link::Link& link, controls::WindowPrompts& prompts,
                 const VersionResource* version = nullptr, QWidget* parent = nullptr);
    ~COrvellinDlg() override;

    void OnDetectEvm();
    void OnSysCommand(int id);
    // The profile commands hand the chosen file to the panel once its EVM
    // is connected, and still after it went away; while an operation holds
    // the EVM (the link's lease) they do nothing.
    void OnLoadProfile();
    void OnSaveProfile();
    // While the panel's board is "Disconnected", run every
    // link::kReconnectPollInterval: the board found again by its adapter's
    // USB identity on any port (a board without one is not looked for) is
    // opened with the handshake alone, given the panel's register image
    // back, read back and shown, and the port status names its port. Does
    // nothing while an operation holds the EVM.
    void OnReconnectTimer();

    // The Device menu's port chooser sets the ports a detection tries;
    // without one (null) the chooser is disabled.
    void setPortChoice(PortChoice* choice);
    // The manual, at the topic of what is in view (F1): the panel's tab, or
    // the main window's section. One Manual window, made on first use.
    void openManual();
    void showManual(const std::string& topic);
    void showShortcuts();

    device::PanelData& panelData() { return panelData_; }
    // The Analysis window once it has been opened, else null.
    analysis_view::AnalysisWindow* analysisWindow() const { return analysis_.window(); }
    // The Noise Table window once it has been opened, else null.
    characterise_view::NoiseTableWindow* noiseTableWindow() const;
    // The executable's folder with a trailing separator; empty when the
    // version could not be read.
    const std::string& programFolder() const { return programFolder_; }

protected:
    // A close request during a collection ends the collection first; the
    // window closes once it has ended.
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // DetectEvm, waiting out a board's block (link::handshakeWhenQuiet).
    int detectBoard(seams::Prompts& prompts, int typeCode);
    void OnAcquisitionFinished();
    void OnDeviceLost();
    bool boardKnown() const;
    void buildControls();
    void buildMenus(QMenuBar* menuBar);
    void buildWindowMenu(QMenuBar* menuBar);
    void fillPortMenu();
    void addPanelKeys();
    std::string topicInView() const;
    void useSimulatedEvm();
    // A line of what was last sent, read or written, at the window's foot.
    void say(const QString& text);
    void showLogo();
    void fillSelector();
    int selectedTypeCode() const;
    void createPanel();
    // Shows the one Noise Table window, made on first use, in front. It
    // holds the link's lease on the EVM while it runs.
    void openNoiseTable();
    void readVersion(const VersionResource* version);
    // The chosen profile's full path; empty when the user cancels.
    std::optional<std::string> ChooseProfileFile(bool save);
    bool profileTargetReady();

    link::Link& link_;
    // The prompts every window of the run uses: its file dialogs start in
    // the last folder one of them chose (app/start_folder.h before).
    controls::FolderPrompts prompts_;
    VersionInfo versionInfo_;
    std::string tool_;  // "orvellin 1.1.0.3", as saved files name their writer
    std::string programFolder_;
    device::PanelData panelData_;
    AnalysisController analysis_;
    QPointer<device::ZN410Dlg> panel_;
    QPointer<characterise_view::NoiseTableWindow> noiseTable_;
    QPointer<ManualWindow> manual_;
    QWidget* client_ = nullptr;
    QLabel* logo_ = nullptr;
    QComboBox* selector_ = nullptr;
    controls::ValueLabel* portStatus_ = nullptr;
    // What the window has to say of the board beside its port: a busy
    // board waited for, "Reconnected on ttyUSB1: registers restored".
    controls::ValueLabel* statusText_ = nullptr;
    // What was last sent, read or written: a Write, Read, calibration,
    // Save File or Save Capture.
    controls::ValueLabel* statusLine_ = nullptr;
    QMenu* portMenu_ = nullptr;
    PortChoice* portChoice_ = nullptr;
    QTimer* reconnectTimer_ = nullptr;  // runs while the panel's board is looked for
    link::PortInfo board_;              // the port of the last board found, as listed
    bool detecting_ = false;
    bool closeAfterCollection_ = false;
};

}  // namespace orv::app
