// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/detect.h"

#include "link/commands.h"
#include "link/evm_table.h"
#include "link/printf.h"

namespace orv::link {

namespace {

// Clears the EVM type first, so a scan that finds nothing leaves the link with type -1. Ports are
// numbered from 1 up to portCount after the refresh. The first port that answers (and, when
// `reset` is set, accepts the reset) is left open; its number is returned and the type is set.
int scanPorts(Link& link, seams::Prompts& prompts, int typeCode, bool reset, const BusyWait& busy,
              std::vector<PortTried>* tried) {
    link.setEvmType(-1);
    link.refreshPorts();
    // Records every port tried when `tried` is given. The problem text is kept only for ports that
    // could not be opened.
    const auto note = [&](int n, bool opened) {
        if (tried) {
            tried->push_back({link.portName(n), opened, opened ? std::string() : link.openError()});
        }
    };
    for (int n = 1; n <= link.portCount(); ++n) {
        if (!link.OpenPort(n)) {
            note(n, false);
            continue;
        }
        // Busy and Cancelled end the whole scan at this port. Only NotAnswered moves on to the
        // next one.
        switch (handshakeWhenQuiet(link, typeCode, busy)) {
            case PortAnswer::Answered:
                break;
            case PortAnswer::NotAnswered:
                link.ClosePort();
                note(n, true);
                continue;
            case PortAnswer::Busy:
                link.ClosePort();
                note(n, true);
                prompts.message(busyBoardText(), "Error");
                return kEvmBusy;
            case PortAnswer::Cancelled:
                link.ClosePort();
                note(n, true);
                return -1;
        }
        // ResetEvm has already shown its message. The port is closed and the scan goes on, so the
        // message can appear once for each port that fails the reset.
        if (reset && !ResetEvm(link, prompts, typeCode)) {
            link.ClosePort();
            note(n, true);
            continue;
        }
        link.setEvmType(typeCode);
        return n;
    }
    // "Can't find" is shown only for a type in the table. An unknown type returns -1 silently.
    if (const EvmTypeEntry* entry = findEvmType(typeCode)) {
        prompts.message(printfText("Can't find %s !", entry->name), "Error");
    }
    return -1;
}

}  // namespace

// Frames the reset with `typeCode` rather than the link's type, which is still -1 while a scan
// runs.
bool ResetEvm(Link& link, seams::Prompts& prompts, int typeCode) {
    if (answeredPlainly(link, CommandFrame(typeCode, Command::Reset))) {
        return true;
    }
    prompts.message(kResetFailedText, "Error");
    return false;
}

int DetectEvm(Link& link, seams::Prompts& prompts, int typeCode, const BusyWait& busy,
              std::vector<PortTried>* tried) {
    return scanPorts(link, prompts, typeCode, true, busy, tried);
}

int FindEvm(Link& link, seams::Prompts& prompts, int typeCode, const BusyWait& busy,
            std::vector<PortTried>* tried) {
    return scanPorts(link, prompts, typeCode, false, busy, tried);
}

// Names are joined by ", " with " and " before the last. For example, ports A, B and C, with B
// unopenable and no problem text, give "Tried A, B (cannot be opened) and C; " followed by
// `without`.
std::string portsTriedText(std::span<const PortTried> tried, std::string_view simulate) {
    const std::string without =
        "with no board at hand, " + std::string(simulate) + " offers a simulated EVM.";
    if (tried.empty()) {
        return "No port to try; " + without;
    }
    std::string text = "Tried ";
    for (std::size_t k = 0; k < tried.size(); ++k) {
        if (k > 0) {
            text += k + 1 == tried.size() ? " and " : ", ";
        }
        text += tried[k].name;
        if (!tried[k].opened) {
            text += " (" + (tried[k].problem.empty() ? "cannot be opened" : tried[k].problem) + ")";
        }
    }
    return text + "; " + without;
}

}  // namespace orv::link
