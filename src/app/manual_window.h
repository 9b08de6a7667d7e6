// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>
#include <string>

class QLineEdit;
class QTextBrowser;

namespace orv::controls {
class ValueLabel;
}

namespace orv::app {

// The user's manual (docs/manual.md), built into the program as a resource:
// the text of the manual, empty if the resource is missing.
QString manualMarkdown();

// The Manual window: the manual shown offline in a text browser, its links
// to its own sections followed in place, and a "Find" field that finds the
// next match of its text (Enter again: the one after, from the top once
// the end is passed) and says when there is none. The program keeps one,
// made on first use, which F1 and the Help menu open.
class ManualWindow final : public QWidget {
    Q_OBJECT
public:
    explicit ManualWindow(QWidget* parent = nullptr);

    // Shows the window in front, scrolled so that the section of `anchor`
    // (app/help_topics.h) starts at the top; an unknown anchor leaves the
    // text where it was.
    void showTopic(const std::string& anchor);

    QTextBrowser* browser() const { return browser_; }

private:
    void findNext();

    QTextBrowser* browser_;
    QLineEdit* find_;
    controls::ValueLabel* findStatus_;
};

}  // namespace orv::app
