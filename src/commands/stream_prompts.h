// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "seams/prompts.h"

namespace orv::commands {

// Every line of the program on the error stream starts with this: its
// own notes and the messages of the EVM's commands alike.
inline constexpr std::string_view kMessagePrefix = "orvellin-cli: ";

// The messages of the EVM's commands, as a program without windows shows
// them: each on a line of its own on the error stream, kMessagePrefix and
// then the text exactly as the window's message box shows it. An empty text
// (a box with nothing in it) shows nothing. Nobody is asked anything: colour
// and file choices are cancelled. Every line shown is kept, for the JSON
// error document.
class StreamPrompts final : public seams::Prompts {
public:
    explicit StreamPrompts(std::ostream& err) : err_(err) {}

    void message(const std::string& text, const std::string& caption,
                 seams::MessageIcon icon = seams::MessageIcon::None) override;
    std::optional<std::uint32_t> chooseColour(std::uint32_t initial) override;
    std::optional<std::string> chooseFile(const seams::FileRequest& request) override;

    // The program's own notes, which no window shows: "orvellin-cli: ...".
    void note(const std::string& text);

    // Runs before each line is written: the progress bar clears its line.
    void setBeforeLine(std::function<void()> beforeLine) { beforeLine_ = std::move(beforeLine); }

    const std::vector<std::string>& shown() const { return shown_; }

private:
    void writeLine(const std::string& line);

    std::ostream& err_;
    std::function<void()> beforeLine_;
    std::vector<std::string> shown_;
};

}  // namespace orv::commands
