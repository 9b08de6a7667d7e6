// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that act on the EVM as a whole: scan, reset, the
// calibrations and the power commands.

#include <cstdio>

#include "commands/commands.h"
#include "commands/evm_actions.h"
#include "commands/stored.h"
#include "link/commands.h"
#include "link/detect.h"
#include "link/evm_table.h"
#include "link/port_catalog.h"

using namespace orv::link;

namespace orv::commands {

namespace {

std::string evmName() {
    const EvmTypeEntry* entry = findEvmType(kEvmTypeCode);
    return entry ? entry->name : "EVM";
}

std::string padded(std::string text, std::size_t width) {
    text.append(text.size() < width ? width - text.size() : 1, ' ');
    return text;
}

// "0451:BC01:SERIAL" for a USB adapter, as --usb takes it; none otherwise.
std::optional<std::string> usbIdentityOf(const PortInfo& port) {
    if (!port.usbVendorId || !port.usbProductId) {
        return std::nullopt;
    }
    return link::usbIdentityText(*port.usbVendorId, *port.usbProductId, port.usbSerialNumber);
}

// "0451": an id as four hexadecimal digits; null for none.
Json usbIdJson(const std::optional<std::uint16_t>& id) {
    if (!id) {
        return nullptr;
    }
    char text[8];
    std::snprintf(text, sizeof text, "%04X", unsigned(*id));
    return text;
}

}  // namespace

// The detection's steps on every port in turn, not only up to the first
// EVM: the handshake (once a block still streaming has run out, as the
// detection waits for it), then for an EVM that answers it the reset, with
// the detection's message when the reset fails. Every port is closed again.
// "Can't find" is said only when no EVM answered at all, with the ports
// tried, and not for a board still busy with a block at the limit: that is
// said instead, and the run ends with 1. Ctrl-C while a busy board is waited
// on ends the scan there. A port that cannot be opened shows why where the
// system says. Each port's USB identity is shown as --usb takes it; the
// table has its column only when a port has one.
Outcome runScan(Session& session) {
    Link& link = session.link();
    link.refreshPorts();
    Json ports = Json::array();
    bool anyUsb = false;
    for (int n = 1; n <= link.portCount(); ++n) {
        anyUsb = anyUsb || usbIdentityOf(link.portInfo(n));
    }
    std::string text =
        anyUsb ? padded("Port", 21) + padded("EVM", 24) + "USB\n" : "Port                 EVM\n";
    std::optional<std::string> evmPort;
    std::optional<int> evmNumber;
    std::vector<PortTried> tried;
    bool resetFailed = false;
    bool busy = false;
    for (int n = 1; n <= link.portCount() && !session.stoppedWaiting(); ++n) {
        const std::string name = link.portName(n);
        const PortInfo info = link.portInfo(n);
        Json entry = {
            {"port", name},
            {"opened", false},
            {"problem", nullptr},
            {"answered", false},
            {"reset", nullptr},
            {"vid", usbIdJson(info.usbVendorId)},
            {"pid", usbIdJson(info.usbProductId)},
            {"serial", info.usbSerialNumber ? Json(*info.usbSerialNumber) : Json(nullptr)}};
        std::string state = "cannot open";
        if (link.OpenPort(n)) {
            entry["opened"] = true;
            tried.push_back({name, true});
            state = "no answer";
            const PortAnswer answer = handshakeWhenQuiet(link, kEvmTypeCode, session.busyWait());
            if (answer == PortAnswer::Busy) {
                state = evmName() + ", busy";
                busy = true;
            }
            if (answer == PortAnswer::Answered) {
                entry["answered"] = true;
                const bool reset =
                    answeredPlainly(link, CommandFrame(kEvmTypeCode, Command::Reset));
                entry["reset"] = reset;
                if (reset) {
                    state = evmName() + ", reset";
                    evmPort = evmPort.value_or(name);
                    evmNumber = evmNumber.value_or(n);
                } else {
                    session.prompts().message(kResetFailedText, "Error");
                    state = evmName() + ", reset failed";
                    resetFailed = true;
                }
            }
            link.ClosePort();
        } else {
            tried.push_back({name, false, link.openError()});
            if (!link.openError().empty()) {
                entry["problem"] = link.openError();
                state += " (" + link.openError() + ")";
            }
        }
        ports.push_back(std::move(entry));
        const std::optional<std::string> usb = usbIdentityOf(info);
        text += padded(name, 21) + (usb ? padded(state, 24) + *usb : state) + "\n";
    }
    if (evmNumber) {
        session.rememberPort(*evmNumber);
    }
    Outcome outcome{exit_code::kDone, {{"ports", ports}}, text};
    outcome.json["evm_port"] = evmPort ? Json(*evmPort) : Json(nullptr);
    if (!evmPort) {
        if (busy) {
            session.prompts().message(busyBoardText(), "Error");
        } else if (session.stoppedWaiting()) {
            session.note(kStoppedWaitingText);
        } else if (!resetFailed) {
            session.sayNotFound(tried);
        }
        outcome.exitCode = resetFailed || busy ? exit_code::kEvmFailed : exit_code::kNoEvm;
    }
    return outcome;
}

// A port whose EVM answered the handshake but not the reset is passed over,
// as a detection passes it over; the run then ends with 1, not 3, after
// "Reset EVM failed !" alone; so does a board still busy with a block at
// the limit.
Outcome runReset(Session& session) {
    const auto port = session.findEvm(true);
    if (!port) {
        return failure(session.resetFailed() || session.evmBusy() ? exit_code::kEvmFailed
                                                                  : exit_code::kNoEvm);
    }
    const std::string name = session.link().portName(*port);
    return {exit_code::kDone,
            {{"port", name}, {"reset", true}},
            evmName() + " on " + name + " reset\n"};
}

// The calibration, then the wait until the converter is done with it at
// its data rate (read first, DRATE; the slowest rate when unread), so
// that a command run right after this one (a collection) finds the
// converter free and its first result within the read time-out.
Outcome runCalibrate(Session& session, const CalibrateOptions& options) {
    const auto port = session.findEvm();
    if (!port) {
        return failure(exit_code::kNoEvm);
    }
    const Command calibration = options.calibration;
    const std::function<bool()>& stopRequested = session.environment().stopRequested;
    const CalibrationRun run = calibrateAndWait(
        session, calibration, [&stopRequested] { return stopRequested && stopRequested(); });
    switch (run.end) {
        case CalibrationRun::End::Done:
            break;
        case CalibrationRun::End::Failed:
            return failure(exit_code::kEvmFailed);
        case CalibrationRun::End::Stopped:
            // A calibration cannot be called back: what the board does now.
            session.note(run.busySeconds
                             ? "stopped; " + calibrationGoesOnText(calibration, *run.busySeconds,
                                                                   session.clock().localTime())
                             : std::string("stopped; nothing was sent"));
            return failure(exit_code::kInterrupted);
    }
    Link& link = session.link();
    const std::string name = link.portName(*port);
    const std::string kind = calibrationName(calibration);
    return {exit_code::kDone,
            {{"port", name}, {"calibration", kind}},
            "Calibration " + kind + " done on " + name + "\n"};
}

namespace {

Outcome runPowerCommand(Session& session, Command command) {
    const auto port = session.findEvm();
    if (!port) {
        return failure(exit_code::kNoEvm);
    }
    if (!sendPowerCommand(session, command)) {
        return failure(exit_code::kEvmFailed);
    }
    const std::string name = powerCommandName(command);
    const std::string where = session.link().portName(*port);
    return {
        exit_code::kDone, {{"port", where}, {"command", name}}, name + " done on " + where + "\n"};
}

}  // namespace

Outcome runStandby(Session& session) {
    return runPowerCommand(session, Command::Standby);
}

Outcome runWakeup(Session& session) {
    return runPowerCommand(session, Command::Wakeup);
}

Outcome runPowerDown(Session& session) {
    return runPowerCommand(session, Command::PowerDown);
}

}  // namespace orv::commands
