// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shortcuts_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/shortcuts.h"

namespace orv::app {

// Every row of shortcuts() becomes one table row, in the same order, so the dialog lists the same
// keys the menu bar takes from that table.
ShortcutsDialog::ShortcutsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Keyboard Shortcuts"));

    const std::span<const Shortcut> rows = shortcuts();
    table_ = new QTableWidget(static_cast<int>(rows.size()), 2, this);
    table_->setObjectName(QStringLiteral("shortcutsTable"));
    table_->setAccessibleName(QStringLiteral("Keyboard shortcuts"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Command"), QStringLiteral("Keys")});
    table_->verticalHeader()->hide();
    // The table only shows keys: nothing can be edited, and a click selects one whole row at a
    // time.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The span gives no index, so the loop keeps its own row counter to place both cells of each
    // entry.
    int row = 0;
    for (const Shortcut& shortcut : rows) {
        table_->setItem(row, 0, new QTableWidgetItem(QString::fromUtf8(shortcut.name)));
        // NativeText writes the keys as the platform's menus do, so this column matches what the
        // menu bar shows.
        table_->setItem(row, 1,
                        new QTableWidgetItem(shortcut.keys.toString(QKeySequence::NativeText)));
        ++row;
    }
    // The Command column fits its longest name, and the Keys column takes the rest of the width.
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAccessibleName(QStringLiteral("Close"));
    // The Close button has the reject role, so it emits rejected; connecting that to reject closes
    // the dialog the same way Escape does.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addWidget(buttons);
    resize(360, 300);
}

}  // namespace orv::app
