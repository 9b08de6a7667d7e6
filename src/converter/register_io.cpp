// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/register_io.h"

#include "link/commands.h"

namespace orv::converter {

// Reads every register in address order, or writes a list in its given order, through the link's
// reporting commands; each stops at the first failure.
bool readRegisters(link::Link& link, seams::Prompts& prompts, RegisterImage& image) {
    for (std::uint8_t a = 0; a < kRegisterCount; ++a) {
        if (!ReadRegisterOrReport(link, prompts, a, image[a])) {
            return false;
        }
    }
    return true;
}

std::size_t writeRegisters(link::Link& link, seams::Prompts& prompts,
                           std::span<const RegisterWrite> writes) {
    std::size_t confirmed = 0;
    for (const RegisterWrite& write : writes) {
        if (!WriteRegisterOrReport(link, prompts, write.address, write.value)) {
            // Later writes are not sent, so the count also indexes the write that failed.
            break;
        }
        ++confirmed;
    }
    return confirmed;
}

}  // namespace orv::converter
