// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace orv::controls {

QSize fittedSize(QSize wanted, const QRect& available) {
    return {std::clamp(wanted.width(), 1, std::max(available.width(), 1)),
            std::clamp(wanted.height(), 1, std::max(available.height(), 1))};
}

QRect fittedRect(const QRect& window, const QRect& available) {
    const auto inside = [](int at, int length, int low, int room) {
        return std::max(low, std::min(at, low + room - length));
    };
    QRect fitted = window;
    fitted.moveTo(inside(window.x(), window.width(), available.x(), available.width()),
                  inside(window.y(), window.height(), available.y(), available.height()));
    return fitted;
}

// The frame around the window (title bar, borders) counts against the
// room: the client area gets what the frame leaves.
void fitToScreen(QWidget& window, QSize wanted) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect available = screen->availableGeometry();
    QSize frameExtra = window.frameGeometry().size() - window.geometry().size();
    if (!window.isVisible()) {
        // Before it is shown the window system may not have told the frame
        // yet: room is left for a title bar and borders.
        const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
        frameExtra = frameExtra.expandedTo(QSize(8, title + 8));
    }
    const QSize room = available.size() - frameExtra.expandedTo(QSize(0, 0));
    window.resize(fittedSize(wanted, QRect(available.topLeft(), room)));
    const QRect frame(window.frameGeometry().topLeft(),
                      window.size() + frameExtra.expandedTo(QSize(0, 0)));
    window.move(fittedRect(frame, available).topLeft());
}

QWidget* scrolledContent(QWidget& window) {
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(&window);
    scroll->setObjectName(QStringLiteral("contentScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("content"));
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return content;
}

}  // namespace orv::controls
