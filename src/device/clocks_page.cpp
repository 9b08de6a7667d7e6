// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/clocks_page.h"

#include <QComboBox>
#include <QLineEdit>

#include "controls/dialog_units.h"
#include "controls/unsent_mark.h"
#include "controls/value_label.h"
#include "converter/value_tables.h"
#include "device/page_controls.h"
#include "device/panel_data.h"
#include "device/table_combo.h"

using namespace orv::converter;

namespace orv::device {

ZN410CLOCKDlg::ZN410CLOCKDlg(ClocksPageData& pageData, QWidget* panel)
    : RegisterPage("MS Shell Dlg", QStringLiteral("Clocks"), panel), data_(pageData) {
    setObjectName(QStringLiteral("clocksPage"));
    buildControls();
    OnInitDialog();
}

void ZN410CLOCKDlg::buildControls() {
    const controls::DialogUnits du(font());
    // Builds a right-aligned read-only field at x 88 with its caption to the left, two units lower
    // so the text lines up vertically.
    const auto field = [&](const char* caption, const char* name, int y) {
        auto* edit = labelled(addReadOnlyField(this, name, du.rect(88, y, 70, 12)),
                              addLabel(this, caption, du.rect(20, y + 2, 64, 8)));
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return edit;
    };
    clockIn_ = field("Clock In", "clockIn", 20);

    // The source is a ValueLabel rather than a read-only field, so it is built by hand and given
    // the same sunken, right-aligned look.
    clockSource_ = new controls::ValueLabel(this);
    clockSource_->setGeometry(du.rect(88, 40, 70, 12));
    clockSource_->setObjectName(QStringLiteral("clockSource"));
    clockSource_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    clockSource_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labelled(clockSource_, addLabel(this, "Clock Source", du.rect(20, 42, 64, 8)));

    clockOutList_ = labelled(addList(this, "clockOutList", du.rect(88, 60, 70, 12)),
                             addLabel(this, "Clock Out Rate", du.rect(20, 62, 64, 8)));
    clockOut_ = field("Clock Out", "clockOut", 80);
    clockIn_->setToolTip(QStringLiteral("The frequency of the converter's input clock"));
    clockSource_->setToolTip(QStringLiteral("Where the converter's input clock comes from"));
    clockOutList_->setToolTip(fieldTip(field::kClockOut));
    clockOut_->setToolTip(QStringLiteral("The frequency on the clock output pin for that choice"));

    // Only the user's choice comes here; the panel runs the handler itself
    // after it selects an item.
    connect(clockOutList_, &QComboBox::activated, this, &ZN410CLOCKDlg::OnSelchangeClockOut);
}

// "Clock Out" stays empty until the handler first runs.
void ZN410CLOCKDlg::OnInitDialog() {
    fillFromTable(clockOutList_, ClockOutTable);
    // These texts are fixed here, not read from the device; the frequency matches kInputClockHz.
    clockIn_->setText(QStringLiteral("7.680000MHz"));
    clockSource_->setValue(QStringLiteral("Crystal"));
}

void ZN410CLOCKDlg::selectClockOut(int position) {
    clockOutList_->setCurrentIndex(position);
}

void ZN410CLOCKDlg::OnSelchangeClockOut() {
    // A negative code means no usable item is selected, so the copy and the field are left as they
    // are.
    const int code = selectedCode(clockOutList_);
    if (code < 0) {
        return;
    }
    // Only the clock-output bits of the page's ADCON copy change; the other bits keep their
    // values.
    data_.adcon = withClockOut(data_.adcon, code);
    clockOut_->setText(QString::fromStdString(clockOutText(kInputClockHz, code)));
    emit edited();
}

bool ZN410CLOCKDlg::showUnsent(const RegisterImage& board) {
    // Only the clock-output code is compared, so a difference in any other ADCON bit does not mark
    // this list.
    const bool unsent = clockOutCode(data_.adcon) != clockOutCode(board[ADCON]);
    controls::markUnsent(clockOutList_, unsent);
    return unsent;
}

}  // namespace orv::device
