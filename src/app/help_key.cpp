// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/help_key.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace orv::app {

void installHelpKey(QWidget& window, std::function<std::string()> topicInView,
                    std::function<void(const std::string&)> open) {
    auto* key = new QShortcut(QKeySequence::HelpContents, &window);
    // The whole window and its child widgets, but not the windows it owns.
    key->setContext(Qt::WindowShortcut);
    QObject::connect(
        key, &QShortcut::activated, &window,
        [topicInView = std::move(topicInView), open = std::move(open)] { open(topicInView()); });
}

}  // namespace orv::app
