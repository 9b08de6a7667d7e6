// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>

#include "controls/window_prompts.h"
#include "seams/prompts.h"

namespace orv::controls {

// The prompts of one window, for the code below the windows: each goes to
// the window prompts with that window as its owner, and with none once the
// window has gone (an operation that outlives its window, letting the
// event loop run, still reports). A window makes one where it hands its
// prompts on, on the stack of the call, so that it outlives the window too.
class BoundPrompts final : public seams::Prompts {
public:
    BoundPrompts(WindowPrompts& prompts, QWidget* owner) : prompts_(prompts), owner_(owner) {}

    void message(const std::string& text, const std::string& caption,
                 seams::MessageIcon icon = seams::MessageIcon::None) override {
        prompts_.message(owner_.data(), text, caption, icon);
    }
    std::optional<std::uint32_t> chooseColour(std::uint32_t initial) override {
        return prompts_.chooseColour(owner_.data(), initial);
    }
    std::optional<std::string> chooseFile(const seams::FileRequest& request) override {
        return prompts_.chooseFile(owner_.data(), request);
    }

private:
    WindowPrompts& prompts_;
    QPointer<QWidget> owner_;
};

}  // namespace orv::controls
