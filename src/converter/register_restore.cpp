// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/register_restore.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "converter/register_io.h"
#include "link/busy_board.h"
#include "link/commands.h"
#include "link/link.h"

namespace orv::converter {

std::uint8_t keptBits(RegisterAddress address, std::uint8_t written) {
    switch (address) {
        case STATUS:
            return static_cast<std::uint8_t>(~(field::kId.mask | field::kDataReady.mask));
        case ADCON:  // its fields; the bit beside them reads back as the converter has it
            return static_cast<std::uint8_t>(field::kClockOut.mask | field::kSensorCurrent.mask |
                                             field::kGain.mask);
        case IO: {
            std::uint8_t kept = 0xFF;
            for (const field::IoPin& pin : field::kIoPins) {
                if ((written & pin.direction) != 0) {  // an input: its level is the pin's
                    kept = static_cast<std::uint8_t>(kept & ~pin.level);
                }
            }
            return kept;
        }
        default:
            return 0xFF;
    }
}

RegisterRestore restoreRegisters(link::Link& link, seams::Prompts& prompts,
                                 const RegisterImage& image) {
    RegisterRestore restore;
    restore.written = image;
    std::array<RegisterWrite, kRegisterCount> writes{};
    for (std::uint8_t a = 0; a < kRegisterCount; ++a) {
        writes[a] = {a, image[a]};
    }
    if (writeRegisters(link, prompts, writes) != writes.size() ||
        !readRegisters(link, prompts, restore.read)) {
        return restore;
    }
    for (std::uint8_t a = 0; a < kRegisterCount; ++a) {
        const auto address = static_cast<RegisterAddress>(a);
        if (((restore.read[a] ^ image[a]) & keptBits(address, image[a])) != 0) {
            restore.differing.push_back(address);
        }
    }
    restore.outcome = restore.differing.empty() ? RegisterRestore::Outcome::Restored
                                                : RegisterRestore::Outcome::Differs;
    return restore;
}

namespace {

// "MUX 01 (23 written)", "OFC0 not read (00 found)".
std::string readAgainst(RegisterAddress address, std::optional<std::uint8_t> read,
                        std::uint8_t expected, const char* expectedWord) {
    return std::string(kRegisterNames[address]) + ' ' +
           (read ? registerText(*read) : std::string("not read")) + " (" + registerText(expected) +
           ' ' + expectedWord + ")";
}

}  // namespace

std::string reconnectedText(const std::string& port, const RegisterRestore& restore) {
    std::string text = "Reconnected on " + port + ": ";
    switch (restore.outcome) {
        case RegisterRestore::Outcome::Restored:
            return text + "registers restored";
        case RegisterRestore::Outcome::Failed:
            return text + "registers not restored";
        case RegisterRestore::Outcome::Differs:
            break;
    }
    text += "registers differ from those written:";
    for (std::size_t k = 0; k < restore.differing.size(); ++k) {
        const RegisterAddress a = restore.differing[k];
        text += std::string(k == 0 ? " " : ", ") +
                readAgainst(a, restore.read[a], restore.written[a], "written");
    }
    return text;
}

namespace {

// Reads the port out: what has arrived, and with `untilQuiet`, or once
// something had, on until it has been quiet for link::kQuietTime; at most
// link::kBusyLimit in all.
void readOut(link::Link& link, bool untilQuiet, const std::function<bool()>& keepWaiting) {
    seams::Clock& clock = link.clock();
    const auto start = clock.now();
    auto lastByte = start;
    std::array<std::uint8_t, 256> discarded{};
    bool waiting = untilQuiet;
    for (;;) {
        const auto now = clock.now();
        if (!link.isOpen() || now - start >= link::kBusyLimit ||
            (waiting && now - lastByte >= link::kQuietTime)) {
            return;
        }
        const auto bound =
            waiting
                ? std::chrono::ceil<std::chrono::milliseconds>(lastByte + link::kQuietTime - now)
                : std::chrono::milliseconds(0);
        const link::ReadResult read = link.ReceiveAny(discarded, bound);
        if (read.count > 0) {
            lastByte = clock.now();
            waiting = true;
        } else if (!waiting) {
            return;  // nothing had arrived
        }
        if (keepWaiting && !keepWaiting()) {
            return;
        }
    }
}

// One register written, once more when not confirmed; reported when the
// second fails too. Before the second try the port is read out until quiet:
// a reply that came late, or bytes that arrived after the read-out, would
// otherwise be taken for the second try's reply too, and every exchange
// after it would read the one before's.
bool writeTwice(link::Link& link, seams::Prompts& prompts, const RegisterWrite& write,
                const std::function<bool()>& keepWaiting) {
    if (link::WriteRegister(link, write.address, write.value)) {
        return true;
    }
    readOut(link, true, keepWaiting);
    return link::WriteRegisterOrReport(link, prompts, write.address, write.value);
}

// One register read, once more, after the port is read out as for a write,
// when its read failed; reported when the second fails too.
std::optional<std::uint8_t> readTwice(link::Link& link, seams::Prompts& prompts,
                                      std::uint8_t address,
                                      const std::function<bool()>& keepWaiting) {
    link::RegisterRead read = link::ReadRegister(link, address);
    if (read.outcome == link::RegisterRead::Outcome::Good) {
        return read.value;
    }
    std::uint8_t value = 0;
    if (link.isOpen()) {
        readOut(link, true, keepWaiting);
    }
    if (link.isOpen() && link::ReadRegisterOrReport(link, prompts, address, value)) {
        return value;
    }
    return std::nullopt;
}

}  // namespace

WriteBack writeBack(link::Link& link, seams::Prompts& prompts, std::span<const RegisterWrite> found,
                    bool awaitQuiet, const std::function<bool()>& keepWaiting,
                    const std::function<void(RegisterAddress)>& confirmed) {
    readOut(link, awaitQuiet, keepWaiting);
    for (const RegisterWrite& write : found) {
        if (writeTwice(link, prompts, write, keepWaiting) && confirmed) {
            confirmed(static_cast<RegisterAddress>(write.address));
        }
        if (!link.isOpen()) {
            break;  // gone, and said so: nothing more is sent
        }
    }
    WriteBack back;
    for (const RegisterWrite& write : found) {
        const auto address = static_cast<RegisterAddress>(write.address);
        const std::optional<std::uint8_t> reads =
            link.isOpen() ? readTwice(link, prompts, write.address, keepWaiting) : std::nullopt;
        if (!reads || ((*reads ^ write.value) & keptBits(address, write.value)) != 0) {
            back.left.push_back({address, write.value, reads});
        }
    }
    return back;
}

std::string registersLeftText(std::span<const RegisterLeft> left) {
    std::string text;
    for (const RegisterLeft& register_ : left) {
        text += (text.empty() ? "" : ", ") +
                readAgainst(register_.address, register_.reads, register_.found, "found");
    }
    return text;
}

}  // namespace orv::converter
