// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/register_restore.h"

#include <array>

#include "converter/register_io.h"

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
        text += std::string(k == 0 ? " " : ", ") + kRegisterNames[a] + ' ' +
                registerText(restore.read[a]) + " (" + registerText(restore.written[a]) +
                " written)";
    }
    return text;
}

}  // namespace orv::converter
