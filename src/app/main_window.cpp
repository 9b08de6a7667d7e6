// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/about_dialog.h"
#include "app/artwork.h"
#include "app/help_key.h"
#include "app/help_topics.h"
#include "app/manual_window.h"
#include "app/start_folder.h"
#include "app/version_title.h"
#include "characterise_view/noise_table_window.h"
#include "controls/bound_prompts.h"
#include "controls/dialog_units.h"
#include "controls/key_filter.h"
#include "controls/screen_fit.h"
#include "controls/value_label.h"
#include "converter/register_restore.h"
#include "device/panel.h"
#include "link/detect.h"
#include "link/evm_table.h"
#include "link/link.h"
#include "link/reconnect.h"

using namespace orv::controls;
using namespace orv::device;
using namespace orv::link;

namespace orv::app {

namespace {

constexpr int kWidthUnits = 599;
constexpr int kHeightUnits = 352;
constexpr int kPanelTypeCode = 1;
constexpr qsizetype kPathBuffer = 260;
constexpr const char* kProfileName = "Orvellin.ini";
const QPoint kPanelOrigin{15, 55};

}  // namespace

COrvellinDlg::COrvellinDlg(Link& link, WindowPrompts& prompts, const VersionResource* version,
                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      link_(link),
      prompts_(prompts,
               [working = QDir::currentPath().toStdString()] {
                   return startFolder(QCoreApplication::applicationDirPath().toStdString(),
                                      working);
               }),
      analysis_(panelData_, link, prompts_, this) {
    setObjectName(QStringLiteral("mainWindow"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* menuBar = new QMenuBar(this);
    buildMenus(menuBar);
    layout->setMenuBar(menuBar);
    addPanelKeys();
    analysis_.setHelp([this](const std::string& topic) { showManual(topic); });
    connect(&analysis_, &AnalysisController::said, this, &COrvellinDlg::say);
    buildControls();
    setWindowIcon(applicationIcon());
    readVersion(version);
    link_.ClosePort();
    link_.setLostHandler([this] { OnDeviceLost(); });
    fillSelector();
    new EnterEscapeFilter(this);
    // The whole client where the screen has room for it, else as much as
    // fits, scrolling; never past the screen's edge.
    const QSize whole(client_->width(), menuBar->sizeHint().height() + client_->height() +
                                            statusLine_->sizeHint().height());
    controls::fitToScreen(*this, whole);
}

COrvellinDlg::~COrvellinDlg() {
    link_.setLostHandler({});
}

// The title, the program folder and the version the saved captures name
// come only with a readable version. A path that does not fit the tool's
// 260-character buffers leaves the program folder empty.
void COrvellinDlg::readVersion(const VersionResource* version) {
    std::string title;
    if (ReadVersionInfo(version, versionInfo_) == 0) {
        title = app::windowTitle(executableDisplayName(), versionInfo_);
        const VersionInfo& v = versionInfo_;
        tool_ = "orvellin " + std::to_string(v.major) + '.' + std::to_string(v.minor) + '.' +
                std::to_string(v.build) + '.' + std::to_string(v.revision);
        analysis_.setTool(tool_);
        const QString path = QCoreApplication::applicationFilePath();
        if (!path.isEmpty() && path.size() < kPathBuffer - 1) {
            programFolder_ =
                QDir::toNativeSeparators(QFileInfo(path).path() + QLatin1Char('/')).toStdString();
        }
    }
    setWindowTitle(QString::fromStdString(title));
}

void COrvellinDlg::buildControls() {
    const DialogUnits du(font());
    auto* client = client_ = new QWidget(this);
    client->setObjectName(QStringLiteral("clientArea"));
    client->setFixedSize(du.x(kWidthUnits), du.y(kHeightUnits));
    // The client keeps its geometry at every scale; on a screen too small
    // for it, it scrolls inside the window instead of leaving the screen.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("clientScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setWidget(client);
    scroll->setAccessibleName(QStringLiteral("Main window"));
    layout()->addWidget(scroll);

    auto* logo = logo_ = new QLabel(client);
    logo->setObjectName(QStringLiteral("logo"));
    showLogo();
    logo->setGeometry(du.x(456), 0, 757, 54);
    logo->setAccessibleName(QStringLiteral("Logo"));

    auto* label = new QLabel(QStringLiteral("EVM Module"), client);
    label->setGeometry(du.rect(12, 12, 39, 8));

    selector_ = new QComboBox(client);
    selector_->setObjectName(QStringLiteral("evmSelector"));
    selector_->setEditable(true);
    selector_->setInsertPolicy(QComboBox::NoInsert);
    // The template's height includes the drop-down list; the closed box is
    // one line high.
    selector_->setGeometry(du.x(56), du.y(10), du.x(62), selector_->sizeHint().height());
    label->setBuddy(selector_);
    selector_->setAccessibleName(label->text());
    selector_->lineEdit()->setAccessibleName(label->text());
    selector_->setToolTip(QStringLiteral("The kind of EVM board Detect EVM looks for"));

    auto* detectButton = new QPushButton(QStringLiteral("Detect EVM"), client);
    detectButton->setObjectName(QStringLiteral("detectEvmButton"));
    detectButton->setGeometry(du.rect(120, 9, 54, 14));
    detectButton->setAutoDefault(false);
    detectButton->setToolTip(QStringLiteral(
        "Looks for the chosen EVM on every serial port and opens its panel when one answers"));
    connect(detectButton, &QPushButton::clicked, this, &COrvellinDlg::OnDetectEvm);

    portStatus_ = new ValueLabel(client);
    portStatus_->setObjectName(QStringLiteral("portStatus"));
    portStatus_->setFrameStyle(QFrame::Box | QFrame::Plain);
    portStatus_->setGeometry(du.rect(180, 10, 48, 12));
    portStatus_->setAccessibleName(QStringLiteral("Port"));

    statusText_ = new ValueLabel(client);
    statusText_->setObjectName(QStringLiteral("statusText"));
    statusText_->setGeometry(du.rect(234, 10, 218, 12));
    statusText_->setAccessibleName(QStringLiteral("Status"));
    statusText_->setElided(true);

    statusLine_ = new ValueLabel(this);
    statusLine_->setObjectName(QStringLiteral("statusLine"));
    statusLine_->setAccessibleName(QStringLiteral("Last action"));
    statusLine_->setToolTip(
        QStringLiteral("What the last Write, Read, calibration or save sent, "
                       "read or wrote"));
    statusLine_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    statusLine_->setContentsMargins(du.x(2), 0, du.x(2), 0);
    // One line high from the start: a first message does not take room
    // from the client.
    statusLine_->setFixedHeight(statusLine_->fontMetrics().height() +
                                2 * statusLine_->frameWidth() + 2);
    layout()->addWidget(statusLine_);

    reconnectTimer_ = new QTimer(this);
    reconnectTimer_->setObjectName(QStringLiteral("reconnectTimer"));
    reconnectTimer_->setInterval(kReconnectPollInterval);
    connect(reconnectTimer_, &QTimer::timeout, this, &COrvellinDlg::OnReconnectTimer);
}

// Where the platform has no system menu to extend, the window shows a menu
// with the same items in the same order.
void COrvellinDlg::buildWindowMenu(QMenuBar* menuBar) {
    QMenu* menu = menuBar->addMenu(QStringLiteral("&Window"));
    menu->setObjectName(QStringLiteral("windowMenu"));
    const auto add = [this, menu](const QString& text, int id) {
        QAction* action = menu->addAction(text);
        connect(action, &QAction::triggered, this, [this, id] { OnSysCommand(id); });
    };
    add(QStringLiteral("&Close"), kSysClose);
    menu->addSeparator();
    add(QStringLiteral("Load Profile"), kSysLoadProfile);
    add(QStringLiteral("Save Profile"), kSysSaveProfile);
    add(QStringLiteral("Analysis"), kSysAnalysis);
    add(QStringLiteral("Open Capture\u2026"), kSysOpenCapture);
    add(QStringLiteral("Open Trend\u2026"), kSysOpenTrend);
    add(QStringLiteral("Noise Table\u2026"), kSysNoiseTable);
    menu->addSeparator();
    add(QStringLiteral("&About Orvellin..."), kSysAbout);
}

void COrvellinDlg::fillSelector() {
    for (int i = 0; EvmTable[i].valid != -1; ++i) {
        selector_->addItem(QString::fromUtf8(EvmTable[i].name));
        selector_->setItemData(i, EvmTable[i].type);
    }
    if (selector_->count() > 0) {
        selector_->setCurrentIndex(0);
    }
}

int COrvellinDlg::selectedTypeCode() const {
    const int index = selector_->currentIndex();
    return index < 0 ? -1 : selector_->itemData(index).toInt();
}

// A scan blocks until it ends, except while one of its ownerless message
// boxes is open; a press that arrives then is ignored, so that no scan runs
// inside another. A press while an operation holds the EVM (the link's
// lease) is ignored too: a collection lets the user interface run and must
// keep its window. The scan's messages belong to no window. The
// panel window goes whenever there is one, also when its port was already
// closed because the device went away.
void COrvellinDlg::OnDetectEvm() {
    if (detecting_ || link_.busy()) {
        return;
    }
    detecting_ = true;
    reconnectTimer_->stop();
    statusText_->setValue({});
    link_.ClosePort();
    delete panel_;
    const int typeCode = selectedTypeCode();
    BoundPrompts ownerless(prompts_, nullptr);
    const int port = detectBoard(ownerless, typeCode);
    portStatus_->setValue(port == kEvmBusy ? QStringLiteral("Busy")
                          : port < 0       ? QStringLiteral("Not Found")
                                           : QString::fromStdString(link_.portDisplayName(port)));
    board_ = link_.portInfo(port);
    if (port >= 0 && typeCode == kPanelTypeCode) {
        createPanel();
    }
    detecting_ = false;
}

// A board still sending a block an earlier window or program asked for is
// waited on with the user interface alive and the wait in the status text;
// the lease keeps every other operation away meanwhile. Closing the window
// ends the wait.
int COrvellinDlg::detectBoard(seams::Prompts& prompts, int typeCode) {
    const Link::Lease lease = link_.tryLease();
    BusyWait busy;
    busy.onWaiting = [this](const std::string& text) {
        statusText_->setValue(QString::fromStdString(text));
    };
    busy.keepWaiting = [this] {
        QCoreApplication::processEvents();
        return isVisible();
    };
    std::vector<link::PortTried> tried;
    const int port = DetectEvm(link_, prompts, typeCode, busy, &tried);
    // After "Can't find ... !" the status names the ports tried and the way
    // on without a board (the whole line in its tooltip when cut short).
    statusText_->setValue(port == -1 && isVisible()
                              ? QString::fromStdString(link::portsTriedText(
                                    tried, "the Device menu's \"Simulated EVM\""))
                              : QString());
    return port;
}

// The port is closed by now, also when the board went while the new panel
// read its registers. The panel stays with everything it shows, so that its
// block and its register image can still be saved.
void COrvellinDlg::OnDeviceLost() {
    portStatus_->setValue(QStringLiteral("Disconnected"));
    statusText_->setValue({});
    if (panel_ && hasUsbIdentity(board_)) {
        reconnectTimer_->start();
    }
}

// The lease keeps a scan, the panel and the Noise Table away meanwhile;
// their messages belong to this window. A board lost again during the
// restore is "Disconnected" again by then, and looked for again.
void COrvellinDlg::OnReconnectTimer() {
    if (link_.isOpen() || !panel_) {
        reconnectTimer_->stop();
        return;
    }
    if (detecting_) {
        return;
    }
    const Link::Lease lease = link_.tryLease();
    if (!lease.held()) {
        return;
    }
    const int port = reopenEvm(link_, board_, kPanelTypeCode);
    if (port < 0) {
        return;
    }
    reconnectTimer_->stop();
    board_ = link_.portInfo(port);
    const std::string name = link_.portDisplayName(port);
    portStatus_->setValue(QString::fromStdString(name));
    BoundPrompts owned(prompts_, this);
    const converter::RegisterRestore restore =
        converter::restoreRegisters(link_, owned, panelData_.image);
    if (!link_.isOpen() || !panel_) {
        return;
    }
    if (restore.outcome != converter::RegisterRestore::Outcome::Failed) {
        panelData_.image = restore.read;
        panel_->ShowReadImage();
    }
    statusText_->setValue(QString::fromStdString(converter::reconnectedText(name, restore)));
}

// The panel reads the registers while it is built, before it is shown.
void COrvellinDlg::createPanel() {
    panel_ = new ZN410Dlg(panelData_, link_, prompts_, client_);
    panel_->move(kPanelOrigin);
    connect(panel_, &ZN410Dlg::acquisitionFinished, this, &COrvellinDlg::OnAcquisitionFinished);
    connect(panel_, &ZN410Dlg::samplesChanged, this, [this] { analysis_.follow(); });
    connect(panel_, &ZN410Dlg::analysisRequested, this, [this] { analysis_.open(); });
    analysis_.setPanel(panel_);
    connect(panel_, &ZN410Dlg::noiseTableRequested, this, &COrvellinDlg::openNoiseTable);
    connect(panel_, &ZN410Dlg::said, this, &COrvellinDlg::say);
    panel_->show();
}

void COrvellinDlg::showLogo() {
    logo_->setPixmap(logoPixmap(palette(), devicePixelRatioF()));
}

// The logo follows the palette: a dark theme gets a dark strip.
void COrvellinDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (logo_ && event->type() == QEvent::PaletteChange) {
        showLogo();
    }
}

void COrvellinDlg::say(const QString& text) {
    statusLine_->setValue(text);
}

// The window outlives the panel windows: it talks to the EVM through the
// link, whichever panel shows it, and holds the link's lease while it runs.
void COrvellinDlg::openNoiseTable() {
    if (!noiseTable_) {
        noiseTable_ = new characterise_view::NoiseTableWindow(link_, prompts_, this);
        noiseTable_->setObjectName(QStringLiteral("noiseTableWindow"));
        noiseTable_->setTool(tool_);
        installHelpKey(
            *noiseTable_, [] { return std::string(topic::kNoiseTable); },
            [this](const std::string& topic) { showManual(topic); });
    }
    noiseTable_->show();
    noiseTable_->raise();
    noiseTable_->activateWindow();
}

characterise_view::NoiseTableWindow* COrvellinDlg::noiseTableWindow() const {
    return noiseTable_;
}

// The program ends at once, also during a collection: what the EVM still
// sends of its block is the next detection's to handle.
void COrvellinDlg::closeEvent(QCloseEvent* event) {
    analysis_.abandonRepeat();
    if (panel_ && panel_->collecting()) {
        event->ignore();
        closeAfterCollection_ = true;
        panel_->abandonCollection();
        return;
    }
    QDialog::closeEvent(event);
}

void COrvellinDlg::OnAcquisitionFinished() {
    if (closeAfterCollection_) {
        closeAfterCollection_ = false;
        close();
    }
}

void COrvellinDlg::OnSysCommand(int id) {
    switch (id & 0xFFF0) {
        case kSysClose:
            close();
            break;
        case kSysAbout:
            CAboutDlg(versionInfo_, this).exec();
            break;
        case kSysLoadProfile:
            OnLoadProfile();
            break;
        case kSysSaveProfile:
            OnSaveProfile();
            break;
        case kSysAnalysis:
            analysis_.open();
            break;
        case kSysOpenCapture:
            analysis_.openFile();
            break;
        case kSysOpenTrend:
            analysis_.openTrend();
            break;
        case kSysNoiseTable:
            openNoiseTable();
            break;
        default:
            break;
    }
}

// The dialog starts at Orvellin.ini in the last folder a dialog chose.
std::optional<std::string> COrvellinDlg::ChooseProfileFile(bool save) {
    return prompts_.chooseFile(
        this, {.kind = save ? seams::FileRequest::Kind::Save : seams::FileRequest::Kind::Open,
               .initialPath = kProfileName,
               .filters = {{"Profile Format(*.ini)", "*.ini"}, {"All Format(*.*)", "*.*"}},
               .defaultExtension = "ini",
               .confirmOverwrite = true});
}

// A port is open, or the panel of a board that went away still shows its
// registers: those are then the user's only copy, and a profile keeps them.
bool COrvellinDlg::boardKnown() const {
    return link_.isOpen() || panel_ != nullptr;
}

// The panel of the detected EVM takes the file; any other EVM is told it is
// not supported.
bool COrvellinDlg::profileTargetReady() {
    if (link_.evmType() != kPanelTypeCode) {
        prompts_.message(this, "Unsupport EVM", "Error !");
        return false;
    }
    return panel_ != nullptr;
}

// The file is chosen before the port is looked at, so with no EVM the user
// chooses a file and nothing happens.
void COrvellinDlg::OnLoadProfile() {
    if (detecting_ || link_.busy()) {
        return;
    }
    const auto path = ChooseProfileFile(false);
    if (!boardKnown() || !path || !QFile::exists(QString::fromStdString(*path))) {
        return;
    }
    if (profileTargetReady()) {
        panel_->LoadProfile(*path);
    }
}

void COrvellinDlg::OnSaveProfile() {
    if (detecting_ || link_.busy()) {
        return;
    }
    const auto path = ChooseProfileFile(true);
    if (!path || !boardKnown()) {
        return;
    }
    if (profileTargetReady()) {
        panel_->SaveProfile(*path);
    }
}

}  // namespace orv::app
