// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/busy_board.h"
#include "link/link.h"
#include "seams/prompts.h"

namespace orv::link {

// What a detection shows when the EVM answered the handshake but not the
// reset.
inline constexpr const char* kResetFailedText = "Reset EVM failed !";

// Returned by a detection that found a board still sending results at the
// limit, after busyBoardText was shown.
inline constexpr int kEvmBusy = -2;

// A port a scan tried: one it could not open (with the device's reason,
// where it gave one), or one it opened and that did not answer as the EVM.
struct PortTried {
    std::string name;  // as it opens: "/dev/ttyUSB0", "COM3"
    bool opened = false;
    std::string problem = {};  // why it could not be opened; may be empty

    bool operator==(const PortTried&) const = default;
};

// Lists the candidate ports afresh and tries them in order: the first whose
// device answers the handshake (00 00 F0) and the reset (00 00 0A) stays
// open, the link records `typeCode`, and its number (1-based) is returned.
// Otherwise -1, no port is open and the EVM type is -1. A reset that fails
// shows "Reset EVM failed !"; a scan that finds nothing shows "Can't find
// <name> !" when the type code is in the EVM table.
//
// A port still sending the results of a block (an earlier program's) is
// read out before its handshake, as `busy` allows (handshakeWhenQuiet): a
// board still sending at the limit ends the scan with busyBoardText shown
// and kEvmBusy returned; a wait that `busy` cancels ends it with -1 and no
// message.
//
// `tried`, when given, gets each port the scan tried before the one that
// answered (or all of them), in order.
int DetectEvm(Link& link, seams::Prompts& prompts, int typeCode, const BusyWait& busy = {},
              std::vector<PortTried>* tried = nullptr);

// The same scan with the handshake alone: the converter keeps the settings
// it has, and no "Reset EVM failed !" can arise.
int FindEvm(Link& link, seams::Prompts& prompts, int typeCode, const BusyWait& busy = {},
            std::vector<PortTried>* tried = nullptr);

// The line that follows "Can't find ... !" where a program can say more than
// the window's message box: the ports tried, each that could not be opened
// with its reason, and how to go on without a board, `simulate` naming the
// program's way to a simulated EVM ("--simulate"): "Tried /dev/ttyS0 and
// /dev/pts/4 (in use by orvellin, process 4242); with no board at hand,
// --simulate offers a simulated EVM."
std::string portsTriedText(std::span<const PortTried> tried, std::string_view simulate);

// The reset a detection sends once the handshake was answered, on the open
// port: true when it is answered 00 00 0A, otherwise "Reset EVM failed !"
// is shown and the port stays open.
bool ResetEvm(Link& link, seams::Prompts& prompts, int typeCode);

}  // namespace orv::link
