// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/busy_board.h"
#include "link/link.h"
#include "seams/prompts.h"

namespace orv::link {

// Returned by a detection that found a board still sending results at the
// limit, after busyBoardText was shown.
inline constexpr int kEvmBusy = -2;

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
int DetectEvm(Link& link, seams::Prompts& prompts, int typeCode, const BusyWait& busy = {});

// The same scan with the handshake alone: the converter keeps the settings
// it has, and no "Reset EVM failed !" can arise.
int FindEvm(Link& link, seams::Prompts& prompts, int typeCode, const BusyWait& busy = {});

// The reset a detection sends once the handshake was answered, on the open
// port: true when it is answered 00 00 0A, otherwise "Reset EVM failed !"
// is shown and the port stays open.
bool ResetEvm(Link& link, seams::Prompts& prompts, int typeCode);

}  // namespace orv::link
