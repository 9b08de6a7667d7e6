// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/power_page.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "controls/bound_prompts.h"
#include "controls/dialog_units.h"
#include "controls/unsent_mark.h"
#include "converter/value_tables.h"
#include "device/page_controls.h"
#include "device/panel_data.h"
#include "device/table_combo.h"
#include "link/commands.h"

using namespace orv::controls;
using namespace orv::link;

namespace orv::device {

// Keeps references to the panel's Power copy, the link and the prompts, so the ADCON byte it edits
// outlives the page window; the controls are built before OnInitDialog fills the list they hold.
ZN410POWERDlg::ZN410POWERDlg(PowerPageData& pageData, Link& link, WindowPrompts& prompts,
                             QWidget* panel)
    : RegisterPage("MS Shell Dlg", QStringLiteral("Power & Ref"), panel),
      data_(pageData),
      link_(link),
      prompts_(prompts) {
    setObjectName(QStringLiteral("powerPage"));
    buildControls();
    OnInitDialog();
}

// Positions are dialog units of the page's font, so the layout scales with it.
void ZN410POWERDlg::buildControls() {
    const DialogUnits du(font());
    vref_ = labelled(addReadOnlyField(this, "vref", du.rect(40, 20, 40, 12)),
                     addLabel(this, "Vref", du.rect(16, 22, 22, 8)));
    sensorCurrentList_ =
        labelled(addList(this, "sensorCurrentList", du.rect(16, 62, 64, 12)),
                 addLabel(this, "Sensor Detect Current Sources", du.rect(16, 50, 120, 8)));
    powerDown_ = addButton(this, "Power Down", "powerDownButton", du.rect(100, 100, 56, 14));
    standby_ = addButton(this, "Standby", "standbyButton", du.rect(100, 122, 56, 14));
    wakeup_ = addButton(this, "Wakeup", "wakeupButton", du.rect(100, 144, 56, 14));
    vref_->setToolTip(
        QStringLiteral("The reference voltage on the board: the input range is "
                       "plus or minus twice this over the gain"));
    sensorCurrentList_->setToolTip(fieldTip(converter::field::kSensorCurrent));
    powerDown_->setToolTip(QStringLiteral(
        "Sends Power Down at once: the converter stops and draws the least current until Wakeup"));
    standby_->setToolTip(QStringLiteral(
        "Sends Standby at once: the converter stops converting but keeps its clock until Wakeup"));
    wakeup_->setToolTip(
        QStringLiteral("Sends Wakeup at once: the converter leaves Standby or Power Down"));

    // The item's position is the code: the table lists the codes in order.
    connect(sensorCurrentList_, &QComboBox::activated, this,
            &ZN410POWERDlg::OnSelchangeSensorCurrent);
    connect(standby_, &QPushButton::clicked, this, &ZN410POWERDlg::OnStandby);
    connect(powerDown_, &QPushButton::clicked, this, &ZN410POWERDlg::OnPowerDown);
    connect(wakeup_, &QPushButton::clicked, this, &ZN410POWERDlg::OnWakeup);
}

// The list holds the codes in table order, so an item's position is its code; the Vref field is a
// fixed text.
void ZN410POWERDlg::OnInitDialog() {
    fillFromTable(sensorCurrentList_, converter::SensorCurrentTable);
    vref_->setText(QStringLiteral("2.5V"));
}

// Setting the index from code does not emit activated, so OnSelchangeSensorCurrent does not run
// and edited is not sent while the panel spreads a Read image over the pages.
void ZN410POWERDlg::selectSensorCurrent(int position) {
    sensorCurrentList_->setCurrentIndex(position);
}

// With no item chosen (position -1) the ADCON copy stays as it was, but edited is still emitted,
// so the panel refreshes its unsent marks either way.
void ZN410POWERDlg::OnSelchangeSensorCurrent() {
    const int position = sensorCurrentList_->currentIndex();
    if (position >= 0) {
        data_.adcon = converter::withSensorCurrent(data_.adcon, position);
    }
    emit edited();
}

// Compares only the sensor-detect field, bits 4-3, with the board's ADCON; the gain and clock
// output are marked by the panel and the Clocks page. The result feeds the panel's per-tab unsent
// flags.
bool ZN410POWERDlg::showUnsent(const converter::RegisterImage& board) {
    const bool unsent = converter::sensorCurrentCode(data_.adcon) !=
                        converter::sensorCurrentCode(board[converter::ADCON]);
    markUnsent(sensorCurrentList_, unsent);
    return unsent;
}

// Binds the prompts to this page, so a failure message belongs to it.
bool ZN410POWERDlg::sendPowerCommand(Command command) {
    BoundPrompts prompts(prompts_, this);
    return SendPowerCommand(link_, prompts, command);
}

// Ignored while the link is busy. A confirmed Standby disables Power Down until Wakeup; a failed
// send leaves both buttons as they were.
void ZN410POWERDlg::OnStandby() {
    if (link_.busy()) {
        return;
    }
    if (sendPowerCommand(Command::Standby)) {
        powerDown_->setEnabled(false);
    }
}

// A confirmed Power Down likewise disables Standby until Wakeup.
void ZN410POWERDlg::OnPowerDown() {
    if (link_.busy()) {
        return;
    }
    if (sendPowerCommand(Command::PowerDown)) {
        standby_->setEnabled(false);
    }
}

// Only a confirmed Wakeup enables both buttons again.
void ZN410POWERDlg::OnWakeup() {
    if (link_.busy()) {
        return;
    }
    if (sendPowerCommand(Command::Wakeup)) {
        powerDown_->setEnabled(true);
        standby_->setEnabled(true);
    }
}

}  // namespace orv::device
