// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace orv::app {

// Makes the platform's help key (QKeySequence::HelpContents: F1, or
// Ctrl+? on macOS) anywhere in `window`, whichever of its widgets has the
// focus, call `open` with what `topicInView` returns at that moment: the
// manual's section of what the window shows. Keys pressed in
// another window, a dialog of this one included, do not count. The key
// lives as long as the window.
void installHelpKey(QWidget& window, std::function<std::string()> topicInView,
                    std::function<void(const std::string&)> open);

}  // namespace orv::app
