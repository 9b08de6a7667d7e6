// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shortcuts.h"

#include <array>

namespace orv::app {

namespace {

// Built on first use: a QKeySequence of a standard key asks the platform
// theme, so it needs the application.
const std::array<Shortcut, 9>& table() {
    static const std::array<Shortcut, 9> rows{{
        // The same key as installHelpKey's.
        {Command::kManual, "Manual", QKeySequence(QKeySequence::HelpContents)},
        {Command::kOpenCapture, "Open Capture\u2026", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {Command::kSaveCapture, "Save Capture\u2026", QKeySequence(Qt::CTRL | Qt::Key_S)},
        // Spelled out: Windows has no standard Quit key.
        {Command::kQuit, "Quit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {Command::kDetectEvm, "Detect EVM", QKeySequence(Qt::CTRL | Qt::Key_D)},
        {Command::kRead, "Read", QKeySequence(Qt::CTRL | Qt::Key_R)},
        // Sends the registers, as Ctrl+Enter sends a message in many
        // programs; Ctrl+W would close the window.
        {Command::kWrite, "Write", QKeySequence(Qt::CTRL | Qt::Key_Return)},
        {Command::kAnalysis, "Analysis", QKeySequence(Qt::CTRL | Qt::Key_1)},
        {Command::kTrend, "Trend", QKeySequence(Qt::CTRL | Qt::Key_2)},
    }};
    return rows;
}

}  // namespace

std::span<const Shortcut> shortcuts() {
    return table();
}

QKeySequence shortcutKeys(Command command) {
    for (const Shortcut& row : table()) {
        if (row.command == command) {
            return row.keys;
        }
    }
    return {};
}

}  // namespace orv::app
