// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace orv::controls {

// The geometry a window of `wanted` size takes on a screen whose free area
// is `available`: its size bounded by the area (less `frame`, what the
// window system adds around it), its place centred over `anchor`'s centre
// when one is given (else the area's), moved to lie wholly inside the area.
QRect fittedGeometry(QSize wanted, QRect available, QSize frame = {}, QRect anchor = {});

// Gives `window` (a top-level window, shown or not) that geometry on the
// screen it is on, or the screen of `anchor` (a window it opens over; may
// be null), and the wanted size, bounded alike, as its size.
void fitToScreen(QWidget& window, QSize wanted, const QWidget* anchor = nullptr);

}  // namespace orv::controls
