// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/panel.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabBar>

#include "controls/tc_edit.h"
#include "controls/window_prompts.h"
#include "converter/value_tables.h"
#include "device/all_regs_page.h"
#include "device/cal_page.h"
#include "device/clocks_page.h"
#include "device/gpio_page.h"
#include "device/mux_page.h"
#include "device/panel_data.h"
#include "device/power_page.h"
#include "device/status_page.h"
#include "device/table_combo.h"
#include "link/link.h"

using namespace orv::converter;

namespace orv::device {

namespace {

// The data count field's length limit, and the one length OnChangeDataCount checks.
constexpr int kDataCountChars = 5;
// Every page's top-left corner in the panel; all pages share it and the MUX page's size.
const QPoint kPageOrigin{40, 70};

}  // namespace

ZN410Dlg::ZN410Dlg(PanelData& panelData, link::Link& link, controls::WindowPrompts& prompts,
                   QWidget* parent)
    : QWidget(parent), data_(panelData), link_(link), prompts_(prompts) {
    setObjectName(QStringLiteral("devicePanel"));
    setAccessibleName(QStringLiteral("Device panel"));
    setFont(QFont(QStringLiteral("MS Shell Dlg"), 8));
    hide();
    // Counting the WriteReg frames already sent as seen, with no settling due, means settlingAhead
    // counts only writes made after this window was built as spoiling the next block's first
    // results.
    data_.registerWritesSeen = link_.framesSent(link::Command::WriteReg);
    data_.settlingDue = 0;
    buildControls();

    connect(writeButton_, &QPushButton::clicked, this, &ZN410Dlg::OnWrite);
    connect(readButton_, &QPushButton::clicked, this, &ZN410Dlg::OnRead);
    connect(startButton_, &QPushButton::clicked, this, &ZN410Dlg::StartAcquisition);
    connect(saveFile_, &QPushButton::clicked, this, &ZN410Dlg::OnSaveFile);
    connect(analysisButton_, &QPushButton::clicked, this, &ZN410Dlg::analysisRequested);
    connectChart();
    connect(dataCount_, &controls::CTCEdit::textChanged, this, &ZN410Dlg::OnChangeDataCount);
    // The gain handler runs on the user's choice only; the data-rate code
    // follows every selection of its list, whoever sets it.
    connect(gainList_, &QComboBox::activated, this, &ZN410Dlg::OnSelchangeGain);
    connect(dataRateList_, &QComboBox::currentIndexChanged, this, &ZN410Dlg::OnSelchangeDataRate);

    OnInitDialog();
    // Inserting the first tab selects it before the pages exist; only the
    // user's changes come here.
    connect(tab_, &QTabBar::currentChanged, this, &ZN410Dlg::OnSelchangeTab);
}

void ZN410Dlg::OnInitDialog() {
    // "&&" shows a single '&' rather than a shortcut.
    for (const char* name :
         {"MUX", "Clocks", "GPIO", "Power && Ref", "Cal", "Status", "All Regs"}) {
        tab_->addTab(QString::fromLatin1(name));
    }
    tab_->setTabToolTip(kMuxTab, QStringLiteral("Which inputs the converter measures (MUX)"));
    tab_->setTabToolTip(kClocksTab, QStringLiteral("The clocks and the clock output (ADCON)"));
    tab_->setTabToolTip(kGpioTab, QStringLiteral("The four digital pins D0 to D3 (IO)"));
    tab_->setTabToolTip(kPowerTab, QStringLiteral("Reference, sensor-detect current and power "
                                                  "modes (ADCON, commands)"));
    tab_->setTabToolTip(kCalTab, QStringLiteral("Calibration commands and the offset and gain "
                                                "calibration registers"));
    tab_->setTabToolTip(kStatusTab,
                        QStringLiteral("Identity, bit order and input buffer (STATUS)"));
    tab_->setTabToolTip(kAllRegsTab, QStringLiteral("Every register as two hexadecimal digits"));
    fitTabArea();
    // The pages must exist before OnRead below, which shows the register image on every page.
    createPages();
    fillFromTable(gainList_, PgaGainTable);
    fillFromTable(dataRateList_, DataRateTable);
    dataCount_->setMaxLength(kDataCountChars);
    // OnRead runs while holdMarks_ is still true, so showUnsent does nothing while the lists and
    // pages change one by one; the marks are drawn once, after it.
    OnRead();
    holdMarks_ = false;
    showUnsent();
    // Setting "45" runs OnChangeDataCount, which ignores the text because it is not five
    // characters long.
    dataCount_->setText(QStringLiteral("45"));
}

void ZN410Dlg::createPages() {
    // Each page edits its own part of PanelData. Cal also gets the All Regs data, and Power and
    // Cal get the link and prompts because they send commands themselves.
    muxPage_ = new ZN410MUXDlg(data_.mux, this);
    clocksPage_ = new ZN410CLOCKDlg(data_.clocks, this);
    gpioPage_ = new ZN410IODlg(data_.gpio, this);
    powerPage_ = new ZN410POWERDlg(data_.power, link_, prompts_, this);
    calPage_ = new ZN410CALDlg(data_.cal, data_.allRegs, link_, prompts_, this);
    statusPage_ = new ZN410STATUSDlg(data_.status, this);
    allPage_ = new ZN410ALLDlg(data_.allRegs, this);
    connect(calPage_, &ZN410CALDlg::readValuesChanged, allPage_, &ZN410ALLDlg::showReadValues);
    // A register the Cal page read is recorded as what the device holds, and the marks are redrawn
    // to show its field as sent.
    connect(calPage_, &ZN410CALDlg::registerRead, this, [this](int address, std::uint8_t value) {
        deviceHolds(static_cast<std::uint8_t>(address), value);
        showUnsent();
    });
    connect(calPage_, &ZN410CALDlg::said, this, &ZN410Dlg::said);
    // The order must match the Tab enum, because OnSelchangeTab shows pages_[currentIndex].
    pages_ = {muxPage_, clocksPage_, gpioPage_, powerPage_, calPage_, statusPage_, allPage_};
    for (QWidget* page : pages_) {
        // Every entry is a RegisterPage subclass. An edit on any page re-runs showUnsent.
        connect(static_cast<RegisterPage*>(page), &RegisterPage::edited, this,
                &ZN410Dlg::showUnsent);
    }

    // Every page takes the MUX page's size. raise puts each page above the panel's other children.
    const QSize size = muxPage_->size();
    for (QWidget* page : pages_) {
        page->setGeometry(QRect(kPageOrigin, size));
        page->raise();
        // Only MUX shows at first, matching the first tab, which is selected when it is inserted.
        page->setVisible(page == muxPage_);
    }
}

void ZN410Dlg::OnSelchangeTab() {
    const int selected = tab_->currentIndex();
    // currentIndex is -1 when the bar has no tabs; that index, and any index past the pages,
    // changes nothing.
    if (selected < 0 || selected >= static_cast<int>(pages_.size())) {
        return;
    }
    for (int i = 0; i < static_cast<int>(pages_.size()); ++i) {
        pages_[i]->setVisible(i == selected);
    }
    // On the Cal tab the panel's Write and Read are hidden; that page sends its own commands, and
    // OnWrite sends nothing from it.
    writeButton_->setVisible(selected != kCalTab);
    readButton_->setVisible(selected != kCalTab);
    showUnsent();
}

// Only a five-character text is checked, as a decimal number made of its
// leading digits; the field itself lets hexadecimal digits in. (Five
// characters hold a count above the largest only as five digits.)
void ZN410Dlg::OnChangeDataCount() {
    const std::string text = dataCount_->text().toStdString();
    // For example, "6553" is skipped until a fifth character is typed. "70000" fails
    // parseDataCount: it shows the message and is replaced by "65535", which, being five
    // characters, runs this handler again.
    if (text.size() != kDataCountChars) {
        return;
    }
    if (!parseDataCount(text)) {
        prompts_.message(this, "Data count should be less than 65536 !", "Error occured !");
        dataCount_->setText(QStringLiteral("65535"));
    }
}

void ZN410Dlg::OnSelchangeGain() {
    const int code = selectedCode(gainList_);
    // A negative code leaves the gain in the data as it was, but the marks are still redrawn.
    if (code >= 0) {
        setGainCode(data_, code);
    }
    showUnsent();
}

void ZN410Dlg::OnSelchangeDataRate() {
    const int code = selectedCode(dataRateList_);
    // A negative code leaves dataRateCode as it was; any other code is stored as one byte.
    if (code >= 0) {
        data_.dataRateCode = static_cast<std::uint8_t>(code);
    }
    showUnsent();
}

}  // namespace orv::device
