// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "controls/window_prompts.h"
#include "seams/prompts.h"

namespace orv::test {

struct RecordedMessage {
    std::string text;
    std::string caption;
    QWidget* owner = nullptr;
    seams::MessageIcon icon = seams::MessageIcon::None;
};

struct RecordedFileChoice {
    QWidget* owner = nullptr;
    seams::FileRequest request;
};

struct RecordedColourChoice {
    QWidget* owner = nullptr;
    std::uint32_t initial = 0;
};

// Records every prompt instead of showing it: the windows' (with the window
// each belongs to) and those of the code below the windows (with none).
// `whileOpen` runs for each message as if the user acted while the box was
// open. Colour and file choices are answered from `colourAnswers` and
// `fileAnswers` in order, then cancelled.
class RecordingPrompts final : public controls::WindowPrompts, public seams::Prompts {
public:
    void message(QWidget* owner, const std::string& text, const std::string& caption,
                 seams::MessageIcon icon) override {
        messages.push_back({text, caption, owner, icon});
        if (whileOpen) {
            whileOpen(messages.back());
        }
    }
    void message(const std::string& text, const std::string& caption,
                 seams::MessageIcon icon) override {
        message(nullptr, text, caption, icon);
    }

    std::optional<std::uint32_t> chooseColour(QWidget* owner, std::uint32_t initial) override {
        colourChoices.push_back({owner, initial});
        if (colourAnswers.empty()) {
            return std::nullopt;
        }
        const auto answer = colourAnswers.front();
        colourAnswers.pop_front();
        return answer;
    }
    std::optional<std::uint32_t> chooseColour(std::uint32_t initial) override {
        return chooseColour(nullptr, initial);
    }

    std::optional<std::string> chooseFile(QWidget* owner,
                                          const seams::FileRequest& request) override {
        fileChoices.push_back({owner, request});
        if (fileAnswers.empty()) {
            return std::nullopt;
        }
        auto answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
    std::optional<std::string> chooseFile(const seams::FileRequest& request) override {
        return chooseFile(nullptr, request);
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const auto& message : messages) {
            result.push_back(message.text);
        }
        return result;
    }

    std::vector<RecordedMessage> messages;
    std::function<void(const RecordedMessage&)> whileOpen;
    std::vector<RecordedColourChoice> colourChoices;
    std::deque<std::optional<std::uint32_t>> colourAnswers;
    std::vector<RecordedFileChoice> fileChoices;
    std::deque<std::optional<std::string>> fileAnswers;
};

}  // namespace orv::test
