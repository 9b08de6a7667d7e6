// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/commands.h"

#include "link/printf.h"

using namespace orv::seams;

namespace orv::link {

namespace {

// Message box titles: "Error" for failed sends and calibrations, "Error !" for failed register
// writes, lost items and bad checksums.
constexpr const char* kError = "Error";
constexpr const char* kErrorBang = "Error !";

// Frames a command for the EVM type the link currently holds (set by a successful detection).
// `high` and `low` default to 0 for commands without parameters.
Frame frameFor(const Link& link, Command command, std::uint8_t high = 0, std::uint8_t low = 0) {
    return CommandFrame(link.evmType(), command, high, low);
}

// Maps each of the five calibration commands to its own failure text. Any other command gives
// nullptr, which Calibrate treats as a refusal without sending anything.
const char* calibrationFailure(Command calibration) {
    switch (calibration) {
        case Command::SelfCal:
            return "Self calibration failed !";
        case Command::SelfOffsetCal:
            return "Self offset calibration failed !";
        case Command::SelfGainCal:
            return "Self gain calibration failed !";
        case Command::SysOffsetCal:
            return "System offset calibration failed !";
        case Command::SysGainCal:
            return "System gain calibration failed !";
        default:
            return nullptr;
    }
}

}  // namespace

// The reply is read only when SendFrame returned kSuccess. Any other send status gives SendFailed
// without a read, so the caller can tell a frame that never went out from one that got no readable
// reply.
Exchange exchange(Link& link, const Frame& frame, int waitMs, Reply& reply) {
    if (link.SendFrame(frame, waitMs) != link_status::kSuccess) {
        return Exchange::SendFailed;
    }
    if (link.ReceiveBytes(reply) != link_status::kSuccess) {
        return Exchange::ReceiveFailed;
    }
    return Exchange::Replied;
}

// The command code is taken from frame[2], so the reply is checked against the code the frame
// itself carries rather than one passed separately.
bool answeredPlainly(Link& link, const Frame& frame) {
    Reply reply{};
    return exchange(link, frame, kCommandWaitMs, reply) == Exchange::Replied &&
           plainReplyOk(static_cast<Command>(frame[2]), reply);
}

// Confirmation means the exchange completed and writeReplyOk accepts the reply for this very
// address and value. Any failure is silent here.
bool WriteRegister(Link& link, std::uint8_t address, std::uint8_t value) {
    Reply reply{};
    return exchange(link, frameFor(link, Command::WriteReg, address, value), kWriteWaitMs, reply) ==
               Exchange::Replied &&
           writeReplyOk(address, value, reply);
}

bool WriteRegisterOrReport(Link& link, Prompts& prompts, std::uint8_t address, std::uint8_t value) {
    if (WriteRegister(link, address, value)) {
        return true;
    }
    // For example, address 0x0A gives "Write register 0A fail !".
    prompts.message(printfText("Write register %02X fail !", address), kErrorBang);
    return false;
}

// Failed when the exchange did not complete, Mismatch when readReplyOk rejects the reply for this
// address, and Good with reply[1] as the register's value.
RegisterRead ReadRegister(Link& link, std::uint8_t address) {
    Reply reply{};
    if (exchange(link, frameFor(link, Command::ReadReg, address), kReadRegisterWaitMs, reply) !=
        Exchange::Replied) {
        return {RegisterRead::Outcome::Failed, 0};
    }
    if (!readReplyOk(address, reply)) {
        return {RegisterRead::Outcome::Mismatch, 0};
    }
    return {RegisterRead::Outcome::Good, reply[1]};
}

bool ReadRegisterOrReport(Link& link, Prompts& prompts, std::uint8_t address,
                          std::uint8_t& imageByte) {
    // The image byte is updated before the outcome is checked. Good sets the read value, Mismatch
    // sets 0, Failed leaves it unchanged. Both Mismatch and Failed then show the message.
    const RegisterRead read = ReadRegister(link, address);
    imageByte = read.appliedTo(imageByte);
    if (read.outcome == RegisterRead::Outcome::Good) {
        return true;
    }
    prompts.message(printfText("Read Register Address %02X Failed !", address), "Error occured !");
    return false;
}

// The exchange's outcome is dropped. The reply is still read after a successful send, so its bytes
// are taken off the port.
void SetCalibrationRegister(Link& link, std::uint8_t address, std::uint8_t value) {
    Reply ignored{};
    exchange(link, frameFor(link, Command::WriteReg, address, value), kWriteWaitMs, ignored);
}

// The 200 ms pause goes through the injected clock, so it follows whatever clock the caller
// supplies. A failed read or wrong reply is only returned, never shown.
SelfCalibration SelfCalibrate(Link& link, Clock& clock, Prompts& prompts) {
    if (link.SendFrame(frameFor(link, Command::SelfCal), kCommandWaitMs) != link_status::kSuccess) {
        prompts.message("Self calibration failed !", kError);
        return SelfCalibration::NotSent;
    }
    clock.sleepFor(std::chrono::milliseconds(200));
    Reply reply{};
    const bool answered =
        link.ReceiveBytes(reply) == link_status::kSuccess && plainReplyOk(Command::SelfCal, reply);
    return answered ? SelfCalibration::Answered : SelfCalibration::NotAnswered;
}

// A command without a failure text returns false with no frame sent and no message shown.
bool Calibrate(Link& link, Prompts& prompts, Command calibration) {
    const char* failure = calibrationFailure(calibration);
    if (failure == nullptr) {
        return false;
    }
    if (answeredPlainly(link, frameFor(link, calibration))) {
        return true;
    }
    prompts.message(failure, kError);
    return false;
}

// On a failed read only standby shows anything: a message box with empty text and title. Wake-up
// and power-down fail silently.
bool SendPowerCommand(Link& link, Prompts& prompts, Command command) {
    Reply reply{};
    switch (exchange(link, frameFor(link, command), kCommandWaitMs, reply)) {
        case Exchange::SendFailed:
            prompts.message("Send command failed !", kError);
            return false;
        case Exchange::ReceiveFailed:
            if (command == Command::Standby) {
                prompts.message("", "");
            }
            return false;
        case Exchange::Replied:
            break;
    }
    return plainReplyOk(command, reply);
}

// Returns the raw link status rather than a bool, so the caller can tell which send failure
// occurred.
int SendReadData(Link& link, Prompts& prompts, int count) {
    const int status = link.SendFrame(ReadDataFrame(link.evmType(), count), kCommandWaitMs);
    if (status != link_status::kSuccess) {
        prompts.message("Send command failed !", kError);
    }
    return status;
}

// On failure ItemFailed reports `index` and passes the same status back.
int ReceiveItem(Link& link, Prompts& prompts, int index, std::span<std::uint8_t, 4> item) {
    const int status = link.ReceiveBytes(item);
    return status == link_status::kSuccess ? status : ItemFailed(prompts, index, status);
}

int ItemFailed(Prompts& prompts, int index, int status) {
    prompts.message(printfText("Get item %d failed !", index), kErrorBang);
    return status;
}

// Only whole four-byte items are checked: a 10-byte block gives 2 items, and its last 2 bytes are
// ignored.
int firstBadItem(std::span<const std::uint8_t> block) {
    const std::size_t items = block.size() / 4;
    for (std::size_t k = 0; k < items; ++k) {
        const auto* item = block.data() + 4 * k;
        if (!itemChecksumOk(item[0], item[1], item[2], item[3])) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

// Stops at the first bad item: later bad items are neither counted nor reported.
int CheckItems(Prompts& prompts, std::span<const std::uint8_t> block) {
    const int bad = firstBadItem(block);
    if (bad < 0) {
        return link_status::kSuccess;
    }
    prompts.message(printfText("The checksum of item %d is invalid !", bad), kErrorBang);
    return link_status::kInvalidData;
}

}  // namespace orv::link
