// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace orv::controls {

// `wanted` clamped to `available` (a screen's available geometry), each
// side on its own; never below 1 x 1.
QSize fittedSize(QSize wanted, const QRect& available);

// `window` (a window's frame) moved the least that puts it inside
// `available`; a window larger than the room goes to its top left.
QRect fittedRect(const QRect& window, const QRect& available);

// Resizes `window` to `wanted`, clamped to the available geometry of the
// screen it is on (the primary screen before it has one), and moves it
// inside that geometry, so that a small screen shows all of its frame
// (for a window not shown yet, whose frame the window system may not have
// told, room is left for a title bar and borders). Changes nothing when no
// screen is known.
void fitToScreen(QWidget& window, QSize wanted);

// A widget filling `window` (which has no layout yet) inside a scroll area
// that follows its size: the window's layout goes on it, so that on a
// screen smaller than what the layout needs the window still opens whole
// and its content scrolls. Where there is room nothing scrolls.
QWidget* scrolledContent(QWidget& window);

}  // namespace orv::controls
