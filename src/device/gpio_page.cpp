// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/gpio_page.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <tuple>

#include "controls/dialog_units.h"
#include "controls/unsent_mark.h"
#include "controls/value_label.h"
#include "converter/registers.h"
#include "device/page_controls.h"
#include "device/panel_data.h"

using namespace orv::converter;

namespace orv::device {

namespace {

// Column positions in dialog units: the row name, the level button, the two direction buttons and
// the input-level label.
constexpr int kRowLabelX = 16;
constexpr int kLevelX = 40;
constexpr int kOutputX = 86;
constexpr int kInputX = 112;
constexpr int kInputLevelX = 140;
// Row pin starts at 40 + 20 * pin; for example, pin 2 sits at y 80.
constexpr int kFirstRowY = 40;
constexpr int kRowStep = 20;
// Button identifiers within a pin's direction group.
enum Direction { kOutput = 0, kInput = 1 };

// Text for both the level buttons and the input-level labels.
QString levelText(bool high) {
    return high ? QStringLiteral("H") : QStringLiteral("L");
}

}  // namespace

ZN410IODlg::ZN410IODlg(GpioPageData& pageData, QWidget* panel)
    : RegisterPage("Tahoma", QStringLiteral("GPIO"), panel), data_(pageData) {
    setObjectName(QStringLiteral("gpioPage"));
    buildRows();
}

void ZN410IODlg::buildRows() {
    const controls::DialogUnits du(font());
    const auto heading = [&](const char* text, int x, int y, int width) {
        addLabel(this, text, du.rect(x, y, width, 8))->setAlignment(Qt::AlignCenter);
    };
    heading("Output", kLevelX, 12, 30);
    heading("I/O Mode", kOutputX - 4, 12, 50);
    heading("Output", kOutputX - 10, 24, 30);
    heading("Input", kInputX - 10, 24, 30);

    for (int pin = 0; pin < kPins; ++pin) {
        const int y = kFirstRowY + kRowStep * pin;
        // Row 0 is named D3: row 2, for example, gives 4 - 1 - 2 = 1, so it is D1.
        const QString name = QStringLiteral("D%1").arg(kPins - 1 - pin);
        rowNames_[pin] = addLabel(this, qPrintable(name), du.rect(kRowLabelX, y + 3, 16, 8));

        auto* level = addButton(this, "L", qPrintable(QStringLiteral("level") + name),
                                du.rect(kLevelX, y, 30, 14));
        // A checked button means H; OnLevelClicked reads this state and sets the caption to match.
        level->setCheckable(true);
        level->setAccessibleName(name + QStringLiteral(" Output level"));
        level->setToolTip(
            QStringLiteral("The level pin %1 drives as an output, L or H. ").arg(name) +
            fieldTip({IO, field::kIoLevel[pin]}));
        connect(level, &QPushButton::clicked, this, [this, pin] { OnLevelClicked(pin); });
        levels_[pin] = level;

        // A separate group for each pin makes only that pin's two radio buttons exclusive. The
        // button ids are Direction values.
        auto* group = new QButtonGroup(this);
        for (const auto& [direction, caption, x] :
             {std::tuple{kOutput, "Output", kOutputX}, std::tuple{kInput, "Input", kInputX}}) {
            auto* button = new QRadioButton(this);
            button->setObjectName(QString::fromLatin1(caption).toLower() + name);
            button->setAccessibleName(name + ' ' + QString::fromLatin1(caption));
            button->setGeometry(du.rect(x, y + 2, 12, 10));
            button->setToolTip(QStringLiteral("Make pin %1 an %2. ")
                                   .arg(name, QString::fromLatin1(caption).toLower()) +
                               fieldTip({IO, field::kIoDirection[pin]}));
            group->addButton(button, direction);
        }
        // The id of the clicked button becomes the input flag: kInput gives true.
        connect(group, &QButtonGroup::idClicked, this,
                [this, pin](int direction) { OnDirectionClicked(pin, direction == kInput); });
        directions_[pin] = group;

        auto* input = new controls::ValueLabel(this);
        // The label shows L until Refresh fills in the value read.
        input->setValue(QStringLiteral("L"));
        input->setGeometry(du.rect(kInputLevelX, y + 1, 20, 12));
        input->setObjectName(QStringLiteral("inputLevel") + name);
        input->setAccessibleName(name + QStringLiteral(" Input level"));
        input->setToolTip(QStringLiteral("The level read on pin %1 at the last Read").arg(name));
        input->setAlignment(Qt::AlignCenter);
        input->setFrameStyle(QFrame::Box | QFrame::Plain);
        inputLevels_[pin] = input;
    }
}

void ZN410IODlg::OnLevelClicked(int pin) {
    const bool high = levels_[pin]->isChecked();
    // withBits sets or clears this pin's level bit in the value that a Write sends.
    data_.output = withBits(data_.output, field::kIoLevel[pin], high);
    levels_[pin]->setText(levelText(high));
    emit edited();
}

void ZN410IODlg::OnDirectionClicked(int pin, bool input) {
    // A set direction bit means input, which matches how Refresh and showUnsent read the bit.
    data_.output = withBits(data_.output, field::kIoDirection[pin], input);
    emit edited();
}

bool ZN410IODlg::showUnsent(const RegisterImage& board) {
    bool any = false;
    // Each set bit in differs marks a bit where the page's value and the device's IO byte
    // disagree.
    const std::uint8_t differs = data_.output ^ board[IO];
    for (int pin = 0; pin < kPins; ++pin) {
        const bool direction = (differs & field::kIoDirection[pin]) != 0;
        // A clear direction bit means output; a level difference on an input pin is not marked.
        const bool output = (data_.output & field::kIoDirection[pin]) == 0;
        const bool level = output && (differs & field::kIoLevel[pin]) != 0;
        for (QAbstractButton* button : directions_[pin]->buttons()) {
            // Of the two direction buttons, only the checked one is described as unsent.
            controls::describeUnsent(button,
                                     direction && button == directions_[pin]->checkedButton());
        }
        controls::markUnsent(levels_[pin], level);
        // The row name is styled when either the pin's direction or its level differs.
        controls::showUnsentLook(rowNames_[pin], direction || level);
        any = any || direction || level;
    }
    return any;
}

void ZN410IODlg::Refresh() {
    for (int pin = 0; pin < kPins; ++pin) {
        // Calling setChecked does not emit idClicked, so OnDirectionClicked does not run here.
        const bool input = (data_.read & field::kIoDirection[pin]) != 0;
        directions_[pin]->button(input ? kInput : kOutput)->setChecked(true);
    }
    // The value read becomes the value to send, so showUnsent compares the page's shown value
    // against the board.
    data_.output = data_.read;
    for (int pin = 0; pin < kPins; ++pin) {
        const bool high = (data_.read & field::kIoLevel[pin]) != 0;
        inputLevels_[pin]->setValue(levelText(high));
        // setChecked does not run OnLevelClicked, so the caption is set on the next line as well.
        levels_[pin]->setChecked(high);
        levels_[pin]->setText(levelText(high));
    }
}

}  // namespace orv::device
