// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/stream_prompts.h"

namespace orv::commands {

void StreamPrompts::message(const std::string& text, const std::string&, seams::MessageIcon) {
    if (!text.empty()) {
        note(text);
    }
}

std::optional<std::uint32_t> StreamPrompts::chooseColour(std::uint32_t) {
    return std::nullopt;
}

std::optional<std::string> StreamPrompts::chooseFile(const seams::FileRequest&) {
    return std::nullopt;
}

void StreamPrompts::note(const std::string& text) {
    writeLine(std::string(kMessagePrefix) + text);
}

void StreamPrompts::writeLine(const std::string& line) {
    if (beforeLine_) {
        beforeLine_();
    }
    err_ << line << '\n' << std::flush;
    shown_.push_back(line);
}

}  // namespace orv::commands
