// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/evm_actions.h"

#include <chrono>

#include "converter/settling.h"
#include "link/commands.h"
#include "link/port_catalog.h"
#include "link/reconnect.h"

using namespace orv::link;

namespace orv::cli {

namespace {

constexpr const char* kSelfCalibrationFailed = "Self calibration failed !";

// The calibration page's self calibration, with its reply examined as
// well, which the window never does: a program that exits with a status
// must know whether the EVM answered 00 00 03. A wrong or missing reply
// gets the message the window shows for a frame that could not be sent.
bool selfCalibrate(Link& link, seams::Clock& clock, seams::Prompts& prompts) {
    switch (SelfCalibrate(link, clock, prompts)) {
        case SelfCalibration::Answered:
            return true;
        case SelfCalibration::NotAnswered:
            prompts.message(kSelfCalibrationFailed, "Error");
            return false;
        case SelfCalibration::NotSent:
            break;
    }
    return false;
}

}  // namespace

bool writeAndReadBack(Session& session, std::span<const converter::RegisterWrite> writes,
                      converter::RegisterImage& image) {
    return converter::writeRegisters(session.link(), session.prompts(), writes) == writes.size() &&
           session.readRegisters(image);
}

bool calibrateAndWait(Session& session, Command calibration) {
    Link& link = session.link();
    const RegisterRead drate = ReadRegister(link, converter::DRATE);
    const double rate = drate.outcome == RegisterRead::Outcome::Good
                            ? converter::dataRateOf(drate.value).value_or(0.0)
                            : 0.0;
    const seams::Clock::TimePoint sent = session.clock().now();
    const bool done = calibration == Command::SelfCal
                          ? selfCalibrate(link, session.clock(), session.prompts())
                          : Calibrate(link, session.prompts(), calibration);
    if (!done) {
        return false;
    }
    converter::awaitCalibration(session.clock(), sent,
                                calibration == Command::SelfCal
                                    ? converter::Calibration::Self
                                    : converter::Calibration::OneMeasurement,
                                rate);
    return true;
}

std::string powerCommandName(Command command) {
    switch (command) {
        case Command::Standby:
            return "standby";
        case Command::Wakeup:
            return "wakeup";
        case Command::PowerDown:
            return "power-down";
        default:
            return {};
    }
}

// SendPowerCommand is silent about a wrong reply, and standby's unreadable
// reply shows an empty box: a failure says so itself when nothing was shown.
bool sendPowerCommand(Session& session, Command command) {
    const std::size_t before = session.linesShown();
    if (SendPowerCommand(session.link(), session.prompts(), command)) {
        return true;
    }
    if (session.linesShown() == before) {
        session.note("the EVM did not confirm " + powerCommandName(command));
    }
    return false;
}

link::PortInfo boardOn(Session& session, int port) {
    link::PortInfo board = session.link().portInfo(port);
    if (!link::hasUsbIdentity(board) && session.environment().systemPorts) {
        const std::vector<link::PortInfo> listed = link::candidatePorts(
            link::kHostPlatform, {board.name}, "", session.environment().systemPorts());
        if (!listed.empty()) {
            board = listed.front();
        }
    }
    session.followBoard(board);
    return board;
}

Json sweepCellsJson(std::span<const characterise::NoiseCell> cells) {
    const auto orNull = [](const std::optional<double>& value) {
        return value ? Json(*value) : Json(nullptr);
    };
    Json list = Json::array();
    for (const characterise::NoiseCell& cell : cells) {
        list.push_back({
            {"gain", cell.gain},
            {"rate_sps", cell.rateSps},
            {"rms_noise_uv", cell.rmsNoiseUv},
            {"pp_noise_uv", cell.ppNoiseUv},
            {"effective_resolution_bits", orNull(cell.effectiveBits)},
            {"noise_free_resolution_bits", orNull(cell.noiseFreeBits)},
            {"mean_v", cell.meanV},
            {"over_range_count", cell.overRangeCount},
        });
    }
    return {{"cells", std::move(list)}};
}

}  // namespace orv::cli
