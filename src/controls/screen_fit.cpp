// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace orv::controls {

namespace {

// The decorations' size where the window system has told it (a window
// shown before), else a title bar and borders' likely size.
QSize frameOf(const QWidget& window) {
    const QSize known = window.frameGeometry().size() - window.geometry().size();
    return window.isVisible() && !known.isEmpty() ? known : QSize(8, 32);
}

// Where the client area starts inside the frame: the side borders alike,
// the title bar above.
QPoint clientOffset(QSize frame) {
    return {frame.width() / 2, frame.height() - frame.width() / 2};
}

}  // namespace

QRect fittedGeometry(QSize wanted, QRect available, QSize frame, QRect anchor) {
    const QSize room = (available.size() - frame).expandedTo(QSize(1, 1));
    const QSize size = wanted.boundedTo(room);
    const QPoint centre = anchor.isValid() ? anchor.center() : available.center();
    QRect placed(QPoint(0, 0), size + frame);
    placed.moveCenter(centre);
    // Inside the area: the left and top edges win where both cannot.
    placed.moveLeft(std::max(available.left(),
                             std::min(placed.left(), available.right() - placed.width() + 1)));
    placed.moveTop(std::max(available.top(),
                            std::min(placed.top(), available.bottom() - placed.height() + 1)));
    return {placed.topLeft() + clientOffset(frame), size};
}

void fitToScreen(QWidget& window, QSize wanted, const QWidget* anchor) {
    QScreen* screen = anchor && anchor->screen() ? anchor->screen() : window.screen();
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        window.resize(wanted);
        return;
    }
    const QRect anchorRect =
        anchor ? QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()) : QRect();
    const QSize frame = frameOf(window);
    const QRect fitted = fittedGeometry(wanted, screen->availableGeometry(), frame, anchorRect);
    window.resize(fitted.size());
    // A top-level window's position is its frame's.
    window.move(fitted.topLeft() - clientOffset(frame));
}

}  // namespace orv::controls
