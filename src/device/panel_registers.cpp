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
                data_.writtenSinceImage[IO] = data_.gpio.output;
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
        data_.writtenSinceImage[a] = value;
    }
}

bool ZN410Dlg::writeAndShow(std::uint8_t address, std::uint8_t value) {
    if (!WriteRegister(link_, address, value)) {
        return false;
    }
    written_.emplace_back(address, value);
    data_.writtenSinceImage[address] = value;
    allPage_->showReadField(address, value);
    return true;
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

    data_.writtenSinceImage = {};
    holdMarks_ = held;
    showUnsent();
}

// The registers as the device holds them: the image, but what a Write sent
// since.
void ZN410Dlg::showUnsent() {
    if (holdMarks_) {
        return;
    }
    RegisterImage board = data_.image;
    for (int a = 0; a < kRegisterCount; ++a) {
        board[a] = data_.writtenSinceImage[a].value_or(board[a]);
    }
    const bool gain = gainCode(data_.clocks.adcon) != gainCode(board[ADCON]);
    const bool dataRate = data_.dataRateCode != board[DRATE];
    controls::markUnsent(gainList_, gain);
    controls::markUnsent(dataRateList_, dataRate);
    // Every page is marked, whichever is found unsent first.
    const bool pages[] = {muxPage_->showUnsent(board),    clocksPage_->showUnsent(board),
                          gpioPage_->showUnsent(board),   powerPage_->showUnsent(board),
                          statusPage_->showUnsent(board), allPage_->showUnsent(board)};
    unsent_ = gain || dataRate || std::ranges::any_of(pages, [](bool page) { return page; });
    unsentNote_->setVisible(unsent_ && tab_->currentIndex() != kCalTab);
}

}  // namespace orv::device
