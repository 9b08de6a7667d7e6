// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "controls/window_prompts.h"

namespace orv::controls {

// The window prompts with one folder for every file dialog of a run: a
// request that names a file without a folder ("Orvellin.ini", or nothing
// for an open dialog) starts in the folder of the last file a dialog gave
// back, open or save, and before the first in the folder `startFolder`
// gives, asked for once, when the first dialog opens. A request that
// names its folder keeps it. Messages and colours go on unchanged.
class FolderPrompts final : public WindowPrompts {
public:
    FolderPrompts(WindowPrompts& prompts, std::function<std::string()> startFolder)
        : prompts_(prompts), startFolder_(std::move(startFolder)) {}

    void message(QWidget* owner, const std::string& text, const std::string& caption,
                 seams::MessageIcon icon = seams::MessageIcon::None) override {
        prompts_.message(owner, text, caption, icon);
    }
    std::optional<std::uint32_t> chooseColour(QWidget* owner, std::uint32_t initial) override {
        return prompts_.chooseColour(owner, initial);
    }
    std::optional<std::string> chooseFile(QWidget* owner,
                                          const seams::FileRequest& request) override;

    // Where the next dialog of a bare name starts, with its separator.
    const std::string& folder();

private:
    WindowPrompts& prompts_;
    std::function<std::string()> startFolder_;
    std::optional<std::string> folder_;
};

}  // namespace orv::controls
