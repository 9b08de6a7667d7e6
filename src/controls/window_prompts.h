// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "seams/prompts.h"

class QWidget;

namespace orv::controls {

// The prompts as the windows show them: each belongs to a window, which is
// its dialog's parent (nullptr: no window). The code below the windows
// takes `Prompts`, which names no window; a window hands it the prompts
// bound to itself (`BoundPrompts`, `controls/bound_prompts.h`). Texts are
// UTF-8, as `Prompts` says.
class WindowPrompts {
public:
    virtual ~WindowPrompts() = default;

    virtual void message(QWidget* owner, const std::string& text, const std::string& caption,
                         seams::MessageIcon icon = seams::MessageIcon::None) = 0;
    virtual std::optional<std::uint32_t> chooseColour(QWidget* owner, std::uint32_t initial) = 0;
    virtual std::optional<std::string> chooseFile(QWidget* owner,
                                                  const seams::FileRequest& request) = 0;
};

}  // namespace orv::controls
