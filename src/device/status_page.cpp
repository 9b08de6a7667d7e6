// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/status_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "controls/dialog_units.h"
#include "controls/unsent_mark.h"
#include "device/page_controls.h"
#include "device/panel_data.h"
#include "link/printf.h"

using namespace orv::converter;

namespace orv::device {

ZN410STATUSDlg::ZN410STATUSDlg(StatusPageData& pageData, QWidget* panel)
    : RegisterPage("Tahoma", QStringLiteral("Status"), panel), data_(pageData) {
    setObjectName(QStringLiteral("statusPage"));
    buildControls();
}

// Until the first Refresh the ID is empty and nothing is checked.
void ZN410STATUSDlg::buildControls() {
    // The font set in RegisterPage's constructor is already in place here, so every rectangle
    // below scales with it.
    const controls::DialogUnits du(font());
    id_ = labelled(addReadOnlyField(this, "id", du.rect(60, 20, 30, 12)),
                   addLabel(this, "ID", du.rect(20, 22, 36, 8)));
    id_->setAlignment(Qt::AlignCenter);
    id_->setToolTip(QString::fromStdString(fieldDescription(field::kId)) +
                    QStringLiteral("; as last read"));

    addLabel(this, "ORDER", du.rect(20, 46, 36, 8));
    // The order is shown only: both buttons stay disabled, in a group of
    // their own, and start unchecked.
    auto* order = new QButtonGroup(this);
    const auto orderButton = [&](const char* caption, const char* name, int y) {
        auto* button = new QRadioButton(QString::fromLatin1(caption), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setEnabled(false);
        button->setToolTip(QString::fromStdString(fieldDescription(field::kOrder)) +
                           QStringLiteral("; as last read, shown only"));
        button->setGeometry(du.rect(60, y, 70, 10));
        order->addButton(button);
        return button;
    };
    // A non-exclusive group lets both buttons start unchecked and lets Refresh set each one
    // itself; an exclusive group would not uncheck its checked button.
    order->setExclusive(false);
    msbFirst_ = orderButton("MSB First", "msbFirst", 45);
    lsbFirst_ = orderButton("LSB First", "lsbFirst", 58);

    addLabel(this, "BUFEN", du.rect(20, 80, 36, 8));
    buffer_ = new QCheckBox(QStringLiteral("Enable Analog Input Bufer"), this);
    buffer_->setObjectName(QStringLiteral("bufferEnable"));
    buffer_->setGeometry(du.rect(60, 79, 110, 10));
    buffer_->setToolTip(fieldTip(field::kBuffer));
    connect(buffer_, &QCheckBox::clicked, this, &ZN410STATUSDlg::OnBufferClicked);
}

void ZN410STATUSDlg::OnBufferClicked() {
    // The page's copy of STATUS takes the box's state in the kBufferSet bits; the ID and order
    // bits stay as last read.
    data_.status = withBits(data_.status, field::kBufferSet, buffer_->isChecked());
    // The panel then calls showUnsent to mark the box against the device's STATUS.
    emit edited();
}

bool ZN410STATUSDlg::showUnsent(const RegisterImage& board) {
    // XOR leaves only the bits that differ, and the mask keeps the buffer bit, so the ID and order
    // never count; e.g. status 0x12 against board 0x10 gives 0x02, which is unsent.
    const bool unsent = ((data_.status ^ board[STATUS]) & field::kBufferSet) != 0;
    controls::markUnsent(buffer_, unsent);
    return unsent;
}

void ZN410STATUSDlg::Refresh() {
    // The ID is the upper four bits, shown as two decimal digits: a status of 0x35 shows "03".
    id_->setText(QString::fromStdString(link::printfFitted(16, "%02d", data_.status >> 4)));
    // A set order bit means LSB first; the other button is set to its opposite because the group
    // does not do that.
    const bool lsbFirst = (data_.status & field::kOrderSet) != 0;
    lsbFirst_->setChecked(lsbFirst);
    msbFirst_->setChecked(!lsbFirst);
    // setChecked does not emit clicked, so a Refresh never runs OnBufferClicked or emits edited.
    buffer_->setChecked((data_.status & field::kBufferSet) != 0);
}

}  // namespace orv::device
