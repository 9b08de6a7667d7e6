// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/cal_page.h"

#include <QFrame>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "controls/bound_prompts.h"
#include "controls/colour_ref.h"
#include "controls/dialog_units.h"
#include "controls/tc_edit.h"
#include "device/page_controls.h"
#include "device/panel_data.h"
#include "link/commands.h"
#include "numbers/parse.h"

using namespace orv::controls;
using namespace orv::converter;
using namespace orv::link;

namespace orv::device {

namespace {

// Six hexadecimal digits are 24 bits, the three bytes that Set writes to each register;
// OnInitDialog applies this limit to both "To program" entries.
constexpr int kEntryChars = 6;
// Stored in the same field as toColourRef's result in OnSelfCalibration, and read back through
// fromColourRef, so both colours must be in the same form.
constexpr std::uint32_t kRed = 0x0000FF;

// The calibration commands by the names the converter's command set gives
// them.
QString commandName(Command command) {
    // Commands other than the five calibration ones come out as their number; a command whose
    // value is 7 gives "7".
    switch (command) {
        case Command::SelfCal:
            return QStringLiteral("SELFCAL");
        case Command::SelfOffsetCal:
            return QStringLiteral("SELFOCAL");
        case Command::SelfGainCal:
            return QStringLiteral("SELFGCAL");
        case Command::SysOffsetCal:
            return QStringLiteral("SYSOCAL");
        case Command::SysGainCal:
            return QStringLiteral("SYSGCAL");
        default:
            return QString::number(static_cast<int>(command));
    }
}

// The status text for said: SelfGainCal, for example, gives "Sent SELFGCAL".
QString sentText(Command command) {
    return QStringLiteral("Sent ") + commandName(command);
}

// An entry's text as an unsigned hexadecimal number, as strtoul reads it:
// empty is 0, the number ends at the first character that is not a digit of
// it, and one beyond 32 bits is 0xFFFFFFFF.
unsigned long entryValue(const CTCEdit* entry) {
    // Only the first 15 characters are parsed, whatever the entry holds.
    const std::string text = entry->text().left(15).toStdString();
    // With the entry holding "12G4", the number stops at G and the result is 0x12; "1A2B3C" gives
    // 0x1A2B3C.
    return numbers::leadingHex(text).value.value_or(0xFFFFFFFF);
}

// The frame is drawn behind a group of buttons; the parent owns it, so callers may drop the
// returned pointer.
QFrame* sunkenFrame(QWidget* parent, const QRect& geometry) {
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setGeometry(geometry);
    return frame;
}

}  // namespace

// colour_ refers to the page data's colour rather than copying it, so each repaint shows whatever
// value is stored there now; that data must outlive the indicator.
CalIndicator::CalIndicator(const std::uint32_t& colour, QWidget* parent)
    : QLabel(QStringLiteral("         "), parent), colour_(colour) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
}

// The edge is the label's own; the fill covers everything inside it.
void CalIndicator::paintEvent(QPaintEvent* event) {
    // The base class draws the sunken edge first, and the fill goes on top of it.
    QLabel::paintEvent(event);
    QPainter painter(this);
    // The one-pixel inset keeps the edge visible: a 60 by 20 label gets a 58 by 18 fill at (1, 1).
    painter.fillRect(QRect(1, 1, width() - 2, height() - 2), fromColourRef(colour_));
}

ZN410CALDlg::ZN410CALDlg(CalPageData& pageData, AllRegsPageData& allRegs, Link& link,
                         WindowPrompts& prompts, QWidget* panel)
    : RegisterPage("MS Shell Dlg", QStringLiteral("Cal"), panel),
      data_(pageData),
      allRegs_(allRegs),
      link_(link),
      prompts_(prompts) {
    setObjectName(QStringLiteral("calPage"));
    buildControls();
    // This must come after buildControls, because it sets limits on entries that buildControls
    // creates.
    OnInitDialog();
}

void ZN410CALDlg::buildControls() {
    // Every rectangle below is given in dialog units and converted to pixels from the page's font,
    // so the layout grows and shrinks with the font.
    const DialogUnits du(font());

    addLabel(this, "Self Calibration", du.rect(12, 10, 60, 8));
    auto* on = addButton(this, "ON", "onButton", du.rect(12, 22, 40, 14));
    on->setToolTip(
        QStringLiteral("Runs the converter's self-calibration of offset and gain; "
                       "Working is red while it runs"));
    connect(on, &QPushButton::clicked, this, &ZN410CALDlg::OnSelfCalibration);
    QLabel* working = addLabel(this, "Working", du.rect(90, 10, 50, 8));
    // The indicator gets a reference to data_.indicatorColour, so paintIndicator only has to
    // change that field and repaint.
    indicator_ = labelled(new CalIndicator(data_.indicatorColour, this), working);
    indicator_->setObjectName(QStringLiteral("indicator"));
    indicator_->setGeometry(du.rect(90, 22, 40, 14));
    indicator_->setToolTip(QStringLiteral("Red while the self-calibration runs"));

    addLabel(this, "Individual calibration activities", du.rect(12, 46, 150, 8));
    sunkenFrame(this, du.rect(8, 56, 160, 42));
    // Each button's lambda captures its own Command by value, so all four buttons share
    // OnCalibrate but send different commands.
    const auto calibration = [&](const char* caption, const char* name, Command command,
                                 const QRect& geometry, const char* tip) {
        auto* button = addButton(this, caption, name, geometry);
        button->setToolTip(QString::fromLatin1(tip));
        connect(button, &QPushButton::clicked, this, [this, command] { OnCalibrate(command); });
    };
    calibration("Self offset", "selfOffsetButton", Command::SelfOffsetCal, du.rect(14, 61, 70, 14),
                "Calibrates the offset with the inputs shorted inside the converter");
    calibration("Self gain", "selfGainButton", Command::SelfGainCal, du.rect(92, 61, 70, 14),
                "Calibrates the gain against the converter's reference");
    calibration("System offset", "systemOffsetButton", Command::SysOffsetCal,
                du.rect(14, 79, 70, 14),
                "Calibrates the offset: apply the system's zero to the selected inputs first");
    calibration("System gain", "systemGainButton", Command::SysGainCal, du.rect(92, 79, 70, 14),
                "Calibrates the gain: apply the system's full scale to the selected inputs first");

    addLabel(this, "Manual commands", du.rect(12, 106, 150, 8));
    sunkenFrame(this, du.rect(8, 116, 160, 76));
    auto* set = addButton(this, "Set", "setButton", du.rect(14, 121, 40, 14));
    auto* read = addButton(this, "Read", "calReadButton", du.rect(60, 121, 40, 14));
    set->setToolTip(
        QStringLiteral("Writes the two values to program into OFC0-OFC2 and "
                       "FSC0-FSC2, least significant byte first"));
    read->setToolTip(QStringLiteral("Reads OFC0-OFC2 and FSC0-FSC2 into the Current fields"));
    connect(set, &QPushButton::clicked, this, &ZN410CALDlg::OnSet);
    connect(read, &QPushButton::clicked, this, &ZN410CALDlg::OnRead);

    QLabel* offsetHeading = addLabel(this, "Offset Register", du.rect(70, 140, 50, 8));
    QLabel* gainHeading = addLabel(this, "Gain Register", du.rect(120, 140, 46, 8));
    addLabel(this, "To program/After Cal", du.rect(14, 152, 58, 16))->setWordWrap(true);
    addLabel(this, "Current/Before Cal", du.rect(14, 172, 58, 16))->setWordWrap(true);
    // The two entries share one row and differ only in x: 74 for the offset column and 120 for the
    // gain column.
    const auto entry = [&](const char* name, const QString& accessible, int x) {
        auto* edit = new CTCEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setAccessibleName(accessible);
        edit->setGeometry(du.rect(x, 153, 42, 12));
        return edit;
    };
    offsetEntry_ = entry("offsetEntry", QStringLiteral("Offset Register To program"), 74);
    gainEntry_ = entry("gainEntry", QStringLiteral("Gain Register To program"), 120);
    offsetHeading->setBuddy(offsetEntry_);
    gainHeading->setBuddy(gainEntry_);
    offsetRead_ = addReadOnlyField(this, "offsetRead", du.rect(74, 173, 42, 12));
    offsetRead_->setAccessibleName(QStringLiteral("Offset Register Current"));
    gainRead_ = addReadOnlyField(this, "gainRead", du.rect(120, 173, 42, 12));
    gainRead_->setAccessibleName(QStringLiteral("Gain Register Current"));
    offsetEntry_->setToolTip(QStringLiteral(
        "The offset calibration value Set writes to OFC2:OFC0, six hexadecimal digits"));
    gainEntry_->setToolTip(QStringLiteral(
        "The gain calibration value Set writes to FSC2:FSC0, six hexadecimal digits"));
    offsetRead_->setToolTip(
        QStringLiteral("The offset calibration value in OFC2:OFC0 at the last Read"));
    gainRead_->setToolTip(
        QStringLiteral("The gain calibration value in FSC2:FSC0 at the last Read"));
}

void ZN410CALDlg::OnInitDialog() {
    // Typing is stopped at six characters, so a value never needs more than the three bytes OnSet
    // sends.
    offsetEntry_->setMaxLength(kEntryChars);
    gainEntry_->setMaxLength(kEntryChars);
}

// The box is painted before the blocking exchange starts, not when the
// event loop next gets round to it.
void ZN410CALDlg::paintIndicator(std::uint32_t colour) {
    // The field is written before the repaint because the indicator reads its colour from data_
    // while it paints.
    data_.indicatorColour = colour;
    indicator_->repaint();
}

// Only a frame that cannot be sent is reported; the box then stays red.
void ZN410CALDlg::OnSelfCalibration() {
    // selfCalibrating_ stops a second click that arrives while SelfCalibrate is still running from
    // starting another run.
    if (selfCalibrating_ || link_.busy()) {
        return;
    }
    selfCalibrating_ = true;
    // The box turns red before the blocking call, so it shows for the whole time the call runs.
    paintIndicator(kRed);
    BoundPrompts prompts(prompts_, this);
    // Every outcome other than NotSent counts as sent; only in that case does the box go back to
    // its normal colour.
    const bool sent = SelfCalibrate(link_, link_.clock(), prompts) != SelfCalibration::NotSent;
    if (sent) {
        // The normal colour is the palette's button colour, converted to the form the indicator
        // stores.
        paintIndicator(toColourRef(palette().color(QPalette::Button)));
    }
    // The flag is cleared whether or not the frame went out, so a failed run does not lock the
    // button.
    selfCalibrating_ = false;
    if (sent) {
        emit said(sentText(Command::SelfCal));
    }
}

// Only a true result from Calibrate is reported on the status line; a failure reaches the user
// through the prompts passed in.
void ZN410CALDlg::OnCalibrate(Command command) {
    if (link_.busy()) {
        return;
    }
    BoundPrompts prompts(prompts_, this);
    if (Calibrate(link_, prompts, command)) {
        emit said(sentText(command));
    }
}

// Least significant byte first, to the lowest address; nothing is shown or
// kept, whatever the EVM answers.
void ZN410CALDlg::OnSet() {
    if (link_.busy()) {
        return;
    }
    // The offset entry goes to the three addresses from OFC0 and the gain entry to the three from
    // FSC0.
    for (const auto& [entry, first] :
         {std::pair{offsetEntry_, OFC0}, std::pair{gainEntry_, FSC0}}) {
        const unsigned long value = entryValue(entry);
        // With 0x123456 in the entry, 0x56 goes to first, 0x34 to first + 1 and 0x12 to first + 2.
        // Any bits above 24 are dropped.
        for (int k = 0; k < 3; ++k) {
            SetCalibrationRegister(link_, static_cast<std::uint8_t>(first + k),
                                   static_cast<std::uint8_t>((value >> (8 * k)) & 0xFF));
        }
    }
}

// Silent: a wrong reply clears its byte, a failed exchange keeps it. The
// register image is not touched.
void ZN410CALDlg::OnRead() {
    if (link_.busy()) {
        return;
    }
    // first indexes data_.calibration: 0 for the offset bytes, 3 for the gain bytes. The address
    // is OFC0 + k, so all six reads run over consecutive addresses starting at OFC0.
    const auto readThree = [&](int first) {
        for (int k = first; k < first + 3; ++k) {
            const auto address = static_cast<std::uint8_t>(OFC0 + k);
            std::uint8_t& byte = data_.calibration[k];
            const RegisterRead read = ReadRegister(link_, address);
            // appliedTo decides, from the outcome, whether the stored byte is kept, cleared or
            // replaced.
            byte = read.appliedTo(byte);
            // The all-registers page's read column gets the same byte as this page, whatever the
            // outcome.
            allRegs_.readValues[address] = byte;
            if (read.outcome == RegisterRead::Outcome::Good) {
                // Only a Good outcome is passed on as a register read.
                emit registerRead(address, byte);
            }
        }
    };
    // The offset field is updated before the gain bytes are read, so it shows its new value during
    // the second set of exchanges.
    readThree(0);
    showOffset();
    readThree(3);
    showGain();
    // This is emitted once, after all six bytes, rather than once per byte.
    emit readValuesChanged();
}

// Redraws both fields from the stored bytes without talking to the device.
void ZN410CALDlg::Refresh() {
    showOffset();
    showGain();
}

void ZN410CALDlg::showOffset() {
    const auto& c = data_.calibration;
    // The highest index is the most significant byte: bytes {0x56, 0x34, 0x12} are passed as 0x12,
    // 0x34, 0x56.
    offsetRead_->setText(QString::fromStdString(calibrationText(c[2], c[1], c[0])));
}

void ZN410CALDlg::showGain() {
    const auto& c = data_.calibration;
    // The gain uses bytes 3 to 5 in the same order, with c[5] as the most significant.
    gainRead_->setText(QString::fromStdString(calibrationText(c[5], c[4], c[3])));
}

}  // namespace orv::device
