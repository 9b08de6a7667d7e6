// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPixmap>

namespace orv::app {

// The window icon and the 757 x 54 logo strip, drawn in code: the strip
// for a window of `palette` (a dark window gets a dark strip with light
// letters), with `ratio` device pixels to a pixel.
QIcon applicationIcon();
QPixmap logoPixmap(const QPalette& palette = {}, qreal ratio = 1.0);

// The icon's picture drawn at size x size pixels on a transparent ground, the
// same drawing at every size; the window icon is its 64-pixel rendering.
QImage applicationIconImage(int size);

}  // namespace orv::app
