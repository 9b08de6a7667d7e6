// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "capture/collected_block.h"
#include "chart/chart_state.h"
#include "converter/registers.h"

namespace orv::device {

// The working copies: the register bytes the pages edit and "Write" sends.
// Each page's copies live here, not in its window, so that they survive
// the panel window being rebuilt after every detection.

struct MuxPageData {
    std::uint8_t value = 0;
    int positiveSelection = 0;  // control identifier of the checked AIN+ button
    int negativeSelection = 0;  // control identifier of the checked AIN- button
};

struct ClocksPageData {
    std::uint8_t adcon = 0;  // the clock output lives in bits 6-5
};

struct GpioPageData {
    std::uint8_t output = 0;  // sent by "Write"
    std::uint8_t read = 0;    // shown
};

struct PowerPageData {
    std::uint8_t adcon = 0;  // the sensor-detect current lives in bits 4-3
};

struct CalPageData {
    std::array<std::uint8_t, 6> calibration{};  // OFC0 .. FSC2, in address order
    // The "Working" box's fill, 0x00BBGGRR: black until a self calibration
    // first runs, red while one runs and after one could not be sent.
    std::uint32_t indicatorColour = 0;
};

struct StatusPageData {
    std::uint8_t status = 0;
};

struct AllRegsPageData {
    converter::RegisterBytes readValues{};   // last shown in the whole Read column
    converter::RegisterBytes writeValues{};  // last taken from the Write column, or loaded
};

// Everything the device panel keeps from one window to the next: the main
// window holds one for the whole run and hands it to each panel window it
// builds. All zero at start.
struct PanelData {
    converter::RegisterImage image{};
    // What the device is known to hold since the image was last shown, where
    // the image keeps its last Read: what each confirmed Write sent (STATUS,
    // the Clocks page's ADCON, All Regs) and what the Cal page's Read read;
    // nothing for a register neither sent nor read.
    std::array<std::optional<std::uint8_t>, converter::kRegisterCount> heldSinceImage{};
    std::uint8_t dataRateCode = 0;  // the DRATE working copy

    MuxPageData mux;
    ClocksPageData clocks;
    GpioPageData gpio;
    PowerPageData power;
    CalPageData cal;
    StatusPageData status;
    AllRegsPageData allRegs;

    // The block of the last collection that succeeded, whole (its codes,
    // items, registers, settings, start and port), and the chart's
    // statistics and scale for it. Empty while there is no block.
    capture::CollectedBlock block;
    chart::ChartState chart;

    // The filter's settling the next block may begin with: the register
    // writes the link had sent when the last block started (or when the
    // panel came, after the detection's reset, which ends any settling),
    // and how many settling results were still due then.
    std::uint64_t registerWritesSeen = 0;
    int settlingDue = 0;

    std::string binaryFilePath;
    std::string textFilePath;
};

// The gain code goes into bits 2-0 of both ADCON copies.
inline void setGainCode(PanelData& data, int code) {
    data.clocks.adcon = converter::withGain(data.clocks.adcon, code);
    data.power.adcon = converter::withGain(data.power.adcon, code);
}

// The ADCON byte a Write sends: each field as the page that owns it shows
// it (clock output from the Clocks copy, sensor-detect current from the
// Power copy, the gain both copies share) and bit 7 as last read.
inline std::uint8_t composedAdcon(const PanelData& data) {
    constexpr std::uint8_t kLastRead = 0x80;
    const std::uint8_t clocks = data.clocks.adcon;
    return static_cast<std::uint8_t>((data.image[converter::ADCON] & kLastRead) |
                                     (clocks & ~converter::field::kClockOutClear) |
                                     (data.power.adcon & ~converter::field::kSensorCurrentClear) |
                                     (clocks & ~converter::field::kGainClear));
}

}  // namespace orv::device
