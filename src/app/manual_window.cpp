// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/manual_window.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/value_label.h"

// The resource lives in a static library: it is registered by hand, once,
// before it is read.
static void initManualResource() {
    Q_INIT_RESOURCE(manual);
}

namespace orv::app {

QString manualMarkdown() {
    static const bool registered = (initManualResource(), true);
    (void)registered;
    QFile file(QStringLiteral(":/manual/manual.md"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

namespace {

// Each section's heading wraps its text in an anchor (`<a id="…">`) so that
// F1 finds it; the browser reads such inline HTML with the paragraph's
// plain character format, so the headings get their weight and size back
// here, as the browser gives a heading without an anchor.
void styleHeadings(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level == 0) {
            continue;
        }
        QTextCharFormat heading;
        heading.setFontWeight(QFont::Bold);
        heading.setProperty(QTextFormat::FontSizeAdjustment, std::max(3 - level, 0));
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(heading);
    }
}

}  // namespace

ManualWindow::ManualWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Manual"));

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("manualText"));
    browser_->setAccessibleName(QStringLiteral("Manual"));
    // Offline: only the manual's own sections are followed.
    browser_->setOpenExternalLinks(false);
    browser_->setMarkdown(manualMarkdown());
    styleHeadings(*browser_->document());

    auto* findLabel = new QLabel(QStringLiteral("Find"), this);
    find_ = new QLineEdit(this);
    find_->setObjectName(QStringLiteral("findField"));
    find_->setAccessibleName(QStringLiteral("Find in manual"));
    find_->setClearButtonEnabled(true);
    findLabel->setBuddy(find_);
    findStatus_ = new controls::ValueLabel(this);
    findStatus_->setObjectName(QStringLiteral("findStatus"));
    findStatus_->setAccessibleName(QStringLiteral("Find result"));
    connect(find_, &QLineEdit::returnPressed, this, &ManualWindow::findNext);
    connect(find_, &QLineEdit::textChanged, findStatus_, [this] { findStatus_->setValue({}); });

    auto* findRow = new QHBoxLayout;
    findRow->addWidget(findLabel);
    findRow->addWidget(find_, 1);
    findRow->addWidget(findStatus_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(findRow);
    layout->addWidget(browser_, 1);
    resize(720, 640);
}

void ManualWindow::showTopic(const std::string& anchor) {
    show();
    raise();
    activateWindow();
    browser_->scrollToAnchor(QString::fromStdString(anchor));
}

void ManualWindow::findNext() {
    const QString text = find_->text();
    if (text.isEmpty()) {
        findStatus_->setValue({});
        return;
    }
    if (browser_->find(text)) {
        findStatus_->setValue({});
        return;
    }
    // Past the last match: once more from the top.
    QTextCursor top = browser_->textCursor();
    top.movePosition(QTextCursor::Start);
    browser_->setTextCursor(top);
    findStatus_->setValue(browser_->find(text) ? QString() : QStringLiteral("Not found"));
}

}  // namespace orv::app
