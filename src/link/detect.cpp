// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/detect.h"

#include "link/commands.h"
#include "link/evm_table.h"
#include "link/printf.h"

namespace orv::link {

namespace {

int scanPorts(Link& link, seams::Prompts& prompts, int typeCode, bool reset, const BusyWait& busy) {
    link.setEvmType(-1);
    link.refreshPorts();
    for (int n = 1; n <= link.portCount(); ++n) {
        if (!link.OpenPort(n)) {
            continue;
        }
        switch (handshakeWhenQuiet(link, typeCode, busy)) {
            case PortAnswer::Answered:
                break;
            case PortAnswer::NotAnswered:
                link.ClosePort();
                continue;
            case PortAnswer::Busy:
                link.ClosePort();
                prompts.message(busyBoardText(), "Error");
                return kEvmBusy;
            case PortAnswer::Cancelled:
                link.ClosePort();
                return -1;
        }
        if (reset && !ResetEvm(link, prompts, typeCode)) {
            link.ClosePort();
            continue;
        }
        link.setEvmType(typeCode);
        return n;
    }
    if (const EvmTypeEntry* entry = findEvmType(typeCode)) {
        prompts.message(printfText("Can't find %s !", entry->name), "Error");
    }
    return -1;
}

}  // namespace

bool ResetEvm(Link& link, seams::Prompts& prompts, int typeCode) {
    if (answeredPlainly(link, CommandFrame(typeCode, Command::Reset))) {
        return true;
    }
    prompts.message("Reset EVM failed !", "Error");
    return false;
}

int DetectEvm(Link& link, seams::Prompts& prompts, int typeCode, const BusyWait& busy) {
    return scanPorts(link, prompts, typeCode, true, busy);
}

int FindEvm(Link& link, seams::Prompts& prompts, int typeCode, const BusyWait& busy) {
    return scanPorts(link, prompts, typeCode, false, busy);
}

}  // namespace orv::link
