// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's menu bar: File, Device, View and Help beside the
// window menu, each command one the window already has.

#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <utility>

#include "app/about_dialog.h"
#include "app/help_topics.h"
#include "app/main_window.h"
#include "app/manual_window.h"
#include "app/port_choice.h"
#include "app/shortcuts.h"
#include "app/shortcuts_dialog.h"
#include "controls/screen_fit.h"
#include "controls/window_prompts.h"
#include "device/panel.h"
#include "link/link.h"
#include "link/port_catalog.h"

namespace orv::app {

namespace {

// Adds one command to a menu. The tip serves as both the tooltip and the status-bar tip. A
// shortcut is set only for a non-empty key sequence, and with Qt::WindowShortcut it fires whenever
// this window is active, not only while the menu has focus.
QAction* addCommand(QMenu* menu, const QString& text, const char* name, const QString& tip,
                    const QKeySequence& keys = {}) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(tip);
    action->setStatusTip(tip);
    if (!keys.isEmpty()) {
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    return action;
}

}  // namespace

// The menu bar shows menus in the order they are added: File, Device and View, then the Window
// menu from buildWindowMenu, then Help. The object names give each menu and action a fixed name to
// find it by with findChild.
void COrvellinDlg::buildMenus(QMenuBar* menuBar) {
    QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    file->setToolTipsVisible(true);
    connect(addCommand(file, QStringLiteral("&Open Capture\u2026"), "openCaptureAction",
                       QStringLiteral("Show a saved capture or text file in the Analysis window"),
                       shortcutKeys(Command::kOpenCapture)),
            &QAction::triggered, this, [this] { analysis_.openFile(); });
    connect(addCommand(file, QStringLiteral("&Save Capture\u2026"), "saveCaptureAction",
                       QStringLiteral("Save the block in the Analysis window as a capture file"),
                       shortcutKeys(Command::kSaveCapture)),
            &QAction::triggered, this, [this] { analysis_.saveCapture(); });
    file->addSeparator();
    // No keys are passed here, so Load Profile and Save Profile have no shortcut and are reached
    // only through the menu.
    connect(addCommand(file, QStringLiteral("&Load Profile\u2026"), "loadProfileAction",
                       QStringLiteral("Put the registers of a profile file into the panel (sends "
                                      "nothing until Write)")),
            &QAction::triggered, this, &COrvellinDlg::OnLoadProfile);
    connect(addCommand(file, QStringLiteral("Save &Profile\u2026"), "saveProfileAction",
                       QStringLiteral("Save the registers as last read or written to a profile "
                                      "file")),
            &QAction::triggered, this, &COrvellinDlg::OnSaveProfile);
    file->addSeparator();
    connect(addCommand(file, QStringLiteral("&Quit"), "quitAction",
                       QStringLiteral("Close the program"), shortcutKeys(Command::kQuit)),
            &QAction::triggered, this, &COrvellinDlg::close);

    QMenu* device = menuBar->addMenu(QStringLiteral("&Device"));
    device->setObjectName(QStringLiteral("deviceMenu"));
    device->setToolTipsVisible(true);
    connect(addCommand(device, QStringLiteral("&Detect EVM"), "detectEvmAction",
                       QStringLiteral("Look for the EVM on the chosen port, or on every port"),
                       shortcutKeys(Command::kDetectEvm)),
            &QAction::triggered, this, &COrvellinDlg::OnDetectEvm);
    // The Port submenu has no entries yet; fillPortMenu fills it each time it is about to open.
    portMenu_ = device->addMenu(QStringLiteral("&Port"));
    portMenu_->setObjectName(QStringLiteral("portMenu"));
    portMenu_->setToolTipsVisible(true);
    // buildMenus runs from the constructor, before setPortChoice can be called, so portChoice_ is
    // still null here and the submenu starts disabled until a chooser is given.
    portMenu_->setEnabled(portChoice_ != nullptr);
    connect(portMenu_, &QMenu::aboutToShow, this, &COrvellinDlg::fillPortMenu);
    device->addSeparator();
    connect(addCommand(device, QStringLiteral("&Noise Table\u2026"), "noiseTableAction",
                       QStringLiteral("Measure the noise over chosen gains and data rates")),
            &QAction::triggered, this, &COrvellinDlg::openNoiseTable);

    QMenu* view = menuBar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("viewMenu"));
    view->setToolTipsVisible(true);
    connect(addCommand(view, QStringLiteral("&Analysis"), "analysisAction",
                       QStringLiteral("Show the figures, histogram and spectrum of the block"),
                       shortcutKeys(Command::kAnalysis)),
            &QAction::triggered, this, [this] { analysis_.open(); });
    connect(addCommand(view, QStringLiteral("&Trend"), "trendAction",
                       QStringLiteral("Show the trend of repeated blocks"),
                       shortcutKeys(Command::kTrend)),
            &QAction::triggered, this, [this] { analysis_.openTrendView(); });

    // Called here so that the Window menu sits between View and Help.
    buildWindowMenu(menuBar);

    QMenu* help = menuBar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    help->setToolTipsVisible(true);
    connect(addCommand(help, QStringLiteral("&Manual"), "manualAction",
                       QStringLiteral("Open the manual at what is in view"),
                       shortcutKeys(Command::kManual)),
            &QAction::triggered, this, &COrvellinDlg::openManual);
    connect(addCommand(help, QStringLiteral("&Keyboard Shortcuts"), "shortcutsAction",
                       QStringLiteral("List the keyboard shortcuts")),
            &QAction::triggered, this, &COrvellinDlg::showShortcuts);
    help->addSeparator();
    // About goes through OnSysCommand(kSysAbout), the same path as the Window menu's About item,
    // so both open the same box.
    connect(addCommand(help, QStringLiteral("&About Orvellin\u2026"), "aboutAction",
                       QStringLiteral("The program's version and licence")),
            &QAction::triggered, this, [this] { OnSysCommand(kSysAbout); });
}

// Keeps the Port submenu's enabled state in step with the chooser. Passing null disables it again.
void COrvellinDlg::setPortChoice(PortChoice* choice) {
    portChoice_ = choice;
    if (portMenu_) {
        portMenu_->setEnabled(choice != nullptr);
    }
}

// Listed afresh each time it opens: adapters come and go. Choosing an entry
// detects the EVM there at once.
void COrvellinDlg::fillPortMenu() {
    // The entries are rebuilt from scratch on every opening, so the port list reflects what the
    // system reports at that moment.
    portMenu_->clear();
    // With no chooser the submenu is left empty.
    if (!portChoice_) {
        return;
    }
    // The group makes the checkable entries exclusive, so at most one of them shows a check.
    auto* group = new QActionGroup(portMenu_);
    const auto addChoice = [this, group](const QString& text, const char* name, const QString& tip,
                                         bool chosen) {
        QAction* action = addCommand(portMenu_, text, name, tip);
        action->setCheckable(true);
        action->setChecked(chosen);
        group->addAction(action);
        return action;
    };
    using Kind = PortChoice::Kind;
    const Kind kind = portChoice_->kind();
    // The Named Ports entry appears only when namedPorts() is non-empty. Its label joins the
    // display names with ", ", so two named ports A and B give "Named Ports: A, B".
    if (const auto& named = portChoice_->namedPorts(); !named.empty()) {
        QStringList names;
        for (const std::string& name : named) {
            names << QString::fromStdString(link::displayNameOfPort(name));
        }
        connect(addChoice(QStringLiteral("&Named Ports: ") + names.join(QStringLiteral(", ")),
                          "namedPortsAction",
                          QStringLiteral("Detect EVM tries the ports named with --port alone"),
                          kind == Kind::NamedPorts),
                &QAction::triggered, this, [this] {
                    portChoice_->chooseNamedPorts();
                    OnDetectEvm();
                });
    }
    connect(addChoice(QStringLiteral("&Any Port"), "anyPortAction",
                      QStringLiteral("Detect EVM tries every port"), kind == Kind::AnyPort),
            &QAction::triggered, this, [this] {
                portChoice_->chooseAnyPort();
                OnDetectEvm();
            });
    portMenu_->addSeparator();
    const auto ports = portChoice_->systemPorts();
    for (const link::PortInfo& port : ports) {
        // A system port is checked only in OnePort mode. It is compared with the chosen port by
        // display name on both sides, so the two match by the form the user sees.
        const bool chosen =
            kind == Kind::OnePort && link::displayNameOfPort(port.name) ==
                                         link::displayNameOfPort(portChoice_->chosenPort());
        QAction* action = addChoice(QString::fromStdString(link::portLabel(port)), "portAction",
                                    QStringLiteral("Detect EVM tries this port alone"), chosen);
        // The name is captured by value because `ports` is local and has gone by the time the
        // action fires.
        connect(action, &QAction::triggered, this, [this, name = port.name] {
            portChoice_->choosePort(name);
            OnDetectEvm();
        });
    }
    // The disabled placeholder is not added to the group and can never be chosen.
    if (ports.empty()) {
        QAction* none = portMenu_->addAction(QStringLiteral("No serial ports"));
        none->setEnabled(false);
    }
    portMenu_->addSeparator();
    // Simulated goes through useSimulatedEvm rather than an inline lambda, because choosing it can
    // fail and that failure must be reported.
    connect(addChoice(QStringLiteral("&Simulated EVM"), "simulatedEvmAction",
                      QStringLiteral("A simulated EVM inside the program: everything works "
                                     "without a board"),
                      kind == Kind::Simulated),
            &QAction::triggered, this, &COrvellinDlg::useSimulatedEvm);
}

void COrvellinDlg::useSimulatedEvm() {
    std::string error;
    // If chooseSimulated fails, its error text is shown in a message box and no detection runs.
    if (!portChoice_->chooseSimulated(error)) {
        prompts_.message(this, "Cannot serve the simulated EVM: " + error, "Simulated EVM");
        return;
    }
    OnDetectEvm();
}

// The panel's Write and Read from the keyboard, wherever the focus is in
// the window: the buttons' own command, which does nothing while they are
// disabled.
void COrvellinDlg::addPanelKeys() {
    // Two window-wide shortcuts are made, one for Write and one for Read. A QShortcut's default
    // context is the window, so each key works wherever the focus is in it.
    for (const auto& [command, button] :
         {std::pair{Command::kWrite, "writeButton"}, std::pair{Command::kRead, "readButton"}}) {
        auto* key = new QShortcut(shortcutKeys(command), this);
        // The button is looked up by object name on every press, not once. createPanel builds a
        // new panel for each detection, so any stored pointer would go stale.
        connect(key, &QShortcut::activated, this, [this, name = button] {
            // With no panel, for example before the first detection or after one that found
            // nothing, the key does nothing.
            if (!panel_) {
                return;
            }
            if (auto* target = panel_->findChild<QPushButton*>(QLatin1String(name));
                target && target->isEnabled() && target->isVisible()) {
                target->click();
            }
        });
    }
}

// The section of the panel's tab in view, else the main window's.
std::string COrvellinDlg::topicInView() const {
    if (panel_) {
        // The panel's tab bar named "tabs" gives the current tab's index. If there is no panel or
        // no such tab bar, the main window's topic is used instead.
        if (const auto* tabs = panel_->findChild<QTabBar*>(QStringLiteral("tabs"))) {
            return panelTopic(tabs->currentIndex());
        }
    }
    return topic::kMainWindow;
}

void COrvellinDlg::openManual() {
    showManual(topicInView());
}

void COrvellinDlg::showManual(const std::string& topic) {
    // manual_ is a QPointer, so it becomes null if the Manual window is destroyed, and a new one
    // is then made here. The 760×860 fit applies only when a window is created, so a window the
    // user resized keeps its size on later calls.
    if (!manual_) {
        manual_ = new ManualWindow(this);
        manual_->setObjectName(QStringLiteral("manualWindow"));
        controls::fitToScreen(*manual_, QSize(760, 860));
    }
    manual_->showTopic(topic);
}

void COrvellinDlg::showShortcuts() {
    // exec() runs the dialog modally. The dialog lives on the stack and is destroyed as soon as it
    // closes.
    ShortcutsDialog dialog(this);
    dialog.exec();
}

}  // namespace orv::app
