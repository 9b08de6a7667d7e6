// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "controls/window_prompts.h"

namespace orv::app {

// Shows every prompt as a real dialog, its owner as the dialog's parent.
class QtPrompts final : public controls::WindowPrompts {
public:
    void message(QWidget* owner, const std::string& text, const std::string& caption,
                 seams::MessageIcon icon) override;
    std::optional<std::uint32_t> chooseColour(QWidget* owner, std::uint32_t initial) override;
    std::optional<std::string> chooseFile(QWidget* owner,
                                          const seams::FileRequest& request) override;
};

}  // namespace orv::app
