// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's register traffic: Write, Read and showing the image.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <utility>

#include "controls/bound_prompts.h"
#include "controls/unsent_mark.h"
#include "converter/register_io.h"
#include "device/all_regs_page.h"
#include "device/cal_page.h"
#include "device/clocks_page.h"
#include "device/disabled_while.h"
#include "device/gpio_page.h"
#include "device/mux_page.h"
#include "device/panel.h"
#include "device/panel_data.h"
#include "device/power_page.h"
#include "device/status_page.h"
#include "device/table_combo.h"
#include "link/commands.h"

using namespace orv::converter;

namespace orv::device {

namespace {

constexpr int kTabCount = ZN410Dlg::kAllRegsTab + 1;
// The pages holding a change the device does not hold, by tab.
using UnsentPages = std::array<bool, kTabCount>;

// What the Write of `tab` would send of the changes, and which pages' Write
// the rest need: "Unsent changes on MUX and GPIO: press Write there". The
// pages with a register of their own (MUX, GPIO, Status) send it with ADCON
// and DRATE, so that a change of the Clocks or the Power & Ref page goes
// with any of them; All Regs sends its own column only. The pages are named
// as their tabs.
QString unsentNoteText(const UnsentPages& pages, const QTabBar& tabs) {
    const int tab = tabs.currentIndex();
    const auto sendsAdconAndDrate = [](int page) {
        return page != ZN410Dlg::kCalTab && page != ZN410Dlg::kAllRegsTab;
    };
    bool here = false;
    QStringList elsewhere;
    for (int page = 0; page < kTabCount; ++page) {
        if (!pages[page]) {
            continue;
        }
        const bool adconOrDrate = page == ZN410Dlg::kClocksTab || page == ZN410Dlg::kPowerTab;
        if (page == tab || (adconOrDrate && sendsAdconAndDrate(tab))) {
            here = true;
        } else {
            // "&&" shows a single '&' on the tab.
            elsewhere << tabs.tabText(page).replace(QStringLiteral("&&"), QStringLiteral("&"));
        }
    }
    if (elsewhere.isEmpty()) {
        return QStringLiteral("Unsent changes: press Write");
    }
    const QString last = elsewhere.takeLast();
    const QString names =
        elsewhere.isEmpty() ? last
                            : elsewhere.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    return here ? QStringLiteral("Unsent changes here and on %1: press Write on each").arg(names)
                : QStringLiteral("Unsent changes on %1: press Write there").arg(names);
}

}  // namespace

void ZN410Dlg::OnWrite() {
    const link::Link::Lease lease = link_.tryLease();
    if (!lease.held()) {
        return;
    }
    const DisabledWhile disabled(writeButton_);
    written_.clear();
    const int tab = tab_->currentIndex();
    if (tab == kAllRegsTab) {
        writeAllRegisters();
    } else if (tab >= kMuxTab && tab < kAllRegsTab && tab != kCalTab) {
        writeFromPage(static_cast<Tab>(tab));
    }
    showUnsent();
    sayWritten();
}

// "Wrote MUX 0x01, ADCON 0x20, DRATE 0xF0": what the EVM confirmed, in the
// order sent; nothing when it confirmed nothing.
void ZN410Dlg::sayWritten() {
    if (written_.empty()) {
        return;
    }
    QString text = QStringLiteral("Wrote");
    for (const auto& [address, value] : written_) {
        text += (text.size() > 5 ? QStringLiteral(", ") : QStringLiteral(" ")) +
                QString::fromLatin1(kRegisterNames[address]) + QStringLiteral(" 0x") +
                QString::fromStdString(registerText(value));
    }
    emit said(text);
}

// Each register is tried whatever happened to the one before; a write the
// EVM does not confirm changes nothing and says nothing.
void ZN410Dlg::writeFromPage(Tab tab) {
    switch (tab) {
        case kMuxTab:
            if (muxPage_->sameChannel()) {
                prompts_.message(this, "AIN+ and AIN- cannot select the same channel !", "Error",
                                 seams::MessageIcon::Error);
                return;
            }
            writeAndKeep(MUX, data_.mux.value);
            break;
        case kGpioTab:
            if (WriteRegister(link_, IO, data_.gpio.output)) {
                written_.emplace_back(IO, data_.gpio.output);
                deviceHolds(IO, data_.gpio.output);
                readBackIo();
            }
            break;
        case kPowerTab:
            data_.power.adcon = composedAdcon(data_);
            break;
        case kStatusTab:
            // The image keeps the STATUS of the last Read.
            writeAndShow(STATUS, data_.status.status);
            break;
        default:
            break;
    }
    const std::uint8_t adcon = composedAdcon(data_);
    if (tab == kClocksTab) {
        writeAndShow(ADCON, adcon);
    } else {
        writeAndKeep(ADCON, adcon);
    }
    writeAndKeep(DRATE, data_.dataRateCode);
}

// Stops at the first register the EVM does not confirm; nothing but the
// write values is kept. Its messages belong to the All Regs page.
void ZN410Dlg::writeAllRegisters() {
    controls::BoundPrompts prompts(prompts_, allPage_);
    for (std::uint8_t a = 0; a < kRegisterCount; ++a) {
        const std::uint8_t value = allPage_->writeFieldValue(a);
        data_.allRegs.writeValues[a] = value;
        if (!WriteRegisterOrReport(link_, prompts, a, value)) {
            return;
        }
        written_.emplace_back(a, value);
        data_.heldSinceImage[a] = value;
    }
}

bool ZN410Dlg::writeAndShow(std::uint8_t address, std::uint8_t value) {
    if (!WriteRegister(link_, address, value)) {
        return false;
    }
    written_.emplace_back(address, value);
    deviceHolds(address, value);
    allPage_->showReadField(address, value);
    return true;
}

// The All Regs Write column follows what the device is known to hold.
void ZN410Dlg::deviceHolds(std::uint8_t address, std::uint8_t value) {
    data_.heldSinceImage[address] = value;
    allPage_->showWriteField(address, value);
}

void ZN410Dlg::writeAndKeep(std::uint8_t address, std::uint8_t value) {
    if (writeAndShow(address, value)) {
        data_.image[address] = value;
    }
}

// The IO value the EVM holds after a confirmed IO write; the page's
// buttons and labels keep showing the last Read.
void ZN410Dlg::readBackIo() {
    data_.image[IO] = ReadRegister(link_, IO).appliedTo(data_.image[IO]);
    data_.gpio.read = data_.image[IO];
    allPage_->showReadField(IO, data_.gpio.read);
}

void ZN410Dlg::OnRead() {
    const link::Link::Lease lease = link_.tryLease();
    if (!lease.held()) {
        return;
    }
    const DisabledWhile disabled(readButton_);
    controls::BoundPrompts prompts(prompts_, this);
    if (readRegisters(link_, prompts, data_.image)) {
        ShowReadImage();
        emit said(QStringLiteral("Read %1 registers").arg(kRegisterCount));
    }
}

void ZN410Dlg::ShowReadImage() {
    DistributeImage();
    data_.allRegs.readValues = data_.image;
    allPage_->showReadValues();
}

// Selecting list items here runs none of their handlers but the data-rate
// code's, which follows its list, and the clock output's, run on purpose.
void ZN410Dlg::DistributeImage() {
    const bool held = std::exchange(holdMarks_, true);
    const RegisterImage& image = data_.image;
    selectDirect(gainList_, gainCode(image[ADCON]));
    selectBySearch(dataRateList_, image[DRATE]);

    data_.mux.value = image[MUX];
    muxPage_->Refresh();

    data_.gpio.read = image[IO];
    gpioPage_->Refresh();

    data_.power.adcon = image[ADCON];
    powerPage_->selectSensorCurrent(sensorCurrentCode(image[ADCON]));

    data_.clocks.adcon = image[ADCON];
    clocksPage_->selectClockOut(clockOutCode(image[ADCON]));
    clocksPage_->OnSelchangeClockOut();

    data_.status.status = image[STATUS];
    statusPage_->Refresh();

    std::copy(image.begin() + OFC0, image.end(), data_.cal.calibration.begin());
    calPage_->Refresh();

    allPage_->showWriteColumn(image);

    data_.heldSinceImage = {};
    holdMarks_ = held;
    showUnsent();
}

// The registers as the device holds them: the image, but what a Write sent
// or the Cal page read since.
void ZN410Dlg::showUnsent() {
    if (holdMarks_) {
        return;
    }
    RegisterImage board = data_.image;
    for (int a = 0; a < kRegisterCount; ++a) {
        board[a] = data_.heldSinceImage[a].value_or(board[a]);
    }
    const bool gain = gainCode(data_.clocks.adcon) != gainCode(board[ADCON]);
    const bool dataRate = data_.dataRateCode != board[DRATE];
    controls::markUnsent(gainList_, gain);
    controls::markUnsent(dataRateList_, dataRate);
    // Every page is marked, whichever is found unsent first. The gain and
    // the data rate are ADCON's and DRATE's, which the Clocks page sends.
    UnsentPages pages{};
    pages[kMuxTab] = muxPage_->showUnsent(board);
    pages[kClocksTab] = clocksPage_->showUnsent(board) || gain || dataRate;
    pages[kGpioTab] = gpioPage_->showUnsent(board);
    pages[kPowerTab] = powerPage_->showUnsent(board);
    pages[kStatusTab] = statusPage_->showUnsent(board);
    pages[kAllRegsTab] = allPage_->showUnsent(board);
    unsent_ = std::ranges::any_of(pages, [](bool page) { return page; });
    unsentNote_->setText(unsentNoteText(pages, *tab_));
    unsentNote_->setVisible(unsent_ && tab_->currentIndex() != kCalTab);
}

}  // namespace orv::device
