// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <span>

namespace orv::app {

// The commands that have a key, one row each: the menu bar takes each
// command's key from here and the Keyboard Shortcuts dialog lists this
// table, so the two never disagree.
enum class Command {
    kManual,
    kOpenCapture,
    kSaveCapture,
    kQuit,
    kDetectEvm,
    kRead,
    kWrite,
    kAnalysis,
    kTrend
};

struct Shortcut {
    Command command;
    // The command's name as its menu entry or button shows it.
    const char* name;
    QKeySequence keys;
};

// Every row, in the order the dialog lists them. No two share a key, and
// none takes Ctrl+W, which closes a window on several platforms. Ctrl is
// the Command key on macOS, as Qt maps it.
std::span<const Shortcut> shortcuts();

// The key of `command`.
QKeySequence shortcutKeys(Command command);

}  // namespace orv::app
