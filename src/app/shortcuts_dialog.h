// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QTableWidget;

namespace orv::app {

// "Keyboard Shortcuts" of the Help menu: a read-only table of every row of
// shortcuts() (app/shortcuts.h), the command's name and its keys as the
// platform writes them (QKeySequence::NativeText: "Ctrl+O" here, "⌘O" on
// macOS), and "Close". Escape closes it too.
class ShortcutsDialog final : public QDialog {
    Q_OBJECT
public:
    explicit ShortcutsDialog(QWidget* parent = nullptr);

    // The table, for the tests.
    QTableWidget* table() const { return table_; }

private:
    QTableWidget* table_;
};

}  // namespace orv::app
