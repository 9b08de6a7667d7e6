// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/chart_image.h"

#include <QPainter>
#include <cstdlib>
#include <functional>
#include <memory>

#include "controls/colour_ref.h"

using namespace orv::controls;

namespace orv::chart {

namespace {

constexpr int kLeft = 50;          // x of vertical grid line 0
constexpr int kBottomMargin = 30;  // from the bottom edge to horizontal line 0

// The pixels of the segment from `a` toward `b`, `a` included and `b` not.
void drawSegment(QImage& image, QPoint a, QPoint b, QRgb colour) {
    const int dx = std::abs(b.x() - a.x());
    const int dy = -std::abs(b.y() - a.y());
    const int sx = a.x() < b.x() ? 1 : -1;
    const int sy = a.y() < b.y() ? 1 : -1;
    int error = dx + dy;
    QPoint p = a;
    while (p != b) {
        if (image.rect().contains(p)) {
            image.setPixel(p, colour);
        }
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            p.rx() += sx;
        }
        if (twice <= dx) {
            error += dx;
            p.ry() += sy;
        }
    }
}

// Draws one segment of the grid or the trace, in the chart's own pixels.
using Segment = std::function<void(QPoint, QPoint)>;

void drawGrid(const Segment& segment, QSize size, const ChartState& state) {
    const int w = size.width();
    const int h = size.height();
    for (int e = 0; e <= kGridColumns; ++e) {
        const int x = kLeft + e * state.xStep;
        const bool major = e % kMajorEvery == 0;
        for (int copy = 0; copy < (major ? 2 : 1); ++copy) {
            segment({x + copy, 0}, {x + copy, h - kBottomMargin});
            if (major) {
                segment({x + copy, h - 27}, {x + copy, h - 24});
            }
        }
    }
    for (int j = 0; j <= kGridRows; ++j) {
        const int y = h - kBottomMargin - j * state.yStep;
        const bool major = j % kMajorEvery == 0;
        for (int copy = 0; copy < (major ? 2 : 1); ++copy) {
            segment({kLeft, y - copy}, {w, y - copy});
            if (major) {
                segment({47, y - copy}, {44, y - copy});
            }
        }
    }
}

void drawNumbers(QImage& image, int height, const ChartState& state, int first,
                 const ChartColours& colours, const QFont& font) {
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(fromColourRef(colours.scale));
    painter.setBackground(fromColourRef(colours.background));
    painter.setBackgroundMode(Qt::OpaqueMode);
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip;
    for (const ChartLabel& label : chartLabels(state, first, height)) {
        painter.drawText(
            QRect(QPoint(label.left, label.top), QPoint(label.right - 1, label.bottom - 1)), flags,
            QString::fromStdString(label.text));
    }
}

void drawTrace(const Segment& segment, int height, const ChartState& state,
               const converter::SampleList& samples, int first) {
    const auto n = static_cast<std::int64_t>(samples.size());
    if (first < 0 || first >= n || state.yUnit <= 0.0F) {
        return;
    }
    const std::int64_t bottom = rowValue(state, 0);
    const float unitsPerPixel = state.yUnit / static_cast<float>(state.yStep);
    const auto point = [&](int k) {
        const auto sample = samples[static_cast<std::size_t>(first + k)];
        const float x = static_cast<float>(k) * state.xScale * static_cast<float>(state.xStep) +
                        static_cast<float>(state.xStep) + kLeft;
        const float y = static_cast<float>(height - kBottomMargin) -
                        static_cast<float>(sample - bottom) / unitsPerPixel;
        return QPoint(static_cast<int>(x), static_cast<int>(y));
    };
    QPoint from = point(0);
    for (int k = 1; k < kGridColumns && first + k < n; ++k) {
        const QPoint to = point(k);
        segment(from, to);
        from = to;
    }
}

// At one image pixel to a chart pixel the segments are set pixel by pixel;
// at a finer ratio they are drawn with a pen one chart pixel wide, on the
// same chart pixels, and the numbers' text at the image's resolution.
// `painter` is null at one image pixel to a chart pixel.
Segment segmentDrawer(QImage& image, QPainter* painter, QRgb colour) {
    if (!painter) {
        return [&image, colour](QPoint a, QPoint b) { drawSegment(image, a, b, colour); };
    }
    painter->setPen(QPen(QColor(colour), 1.0, Qt::SolidLine, Qt::SquareCap));
    return [painter](QPoint a, QPoint b) {
        // A pixel's centre, as the pixel-by-pixel drawing sets it.
        const QPointF half(0.5, 0.5);
        painter->drawLine(QPointF(a) + half, QPointF(b) + half);
    };
}

}  // namespace

QImage renderChart(ChartState& state, const converter::SampleList& samples, int first,
                   const ChartColours& colours, QSize size, const QFont& font, qreal ratio) {
    if (samples.empty()) {
        state.xScale = 1.0F;
        state.xStep = 10;
        state.yStep = 10;
    }
    if (!(ratio > 0.0)) {
        ratio = 1.0;
    }
    QImage image(ratio == 1.0 ? size : (QSizeF(size) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(fromColourRef(colours.background));
    const auto painterFor = [&image, ratio] {
        return ratio == 1.0 ? std::unique_ptr<QPainter>() : std::make_unique<QPainter>(&image);
    };
    {
        const auto painter = painterFor();
        drawGrid(segmentDrawer(image, painter.get(), fromColourRef(colours.grid).rgb()), size,
                 state);
    }
    if (samples.empty()) {
        return image;
    }
    drawNumbers(image, size.height(), state, first, colours, font);
    const auto painter = painterFor();
    drawTrace(segmentDrawer(image, painter.get(), fromColourRef(colours.line).rgb()), size.height(),
              state, samples, first);
    return image;
}

}  // namespace orv::chart
