// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "analysis_view/volt_text.h"

class QCPAxis;
class QCPGraph;
class QCPItemStraightLine;
class QCustomPlot;
class QLineEdit;
class QMouseEvent;
class QRadioButton;
class QSpinBox;

namespace orv::controls {
class ValueLabel;
}  // namespace orv::controls

namespace orv::analysis_view {

class VoltsAxis;

// The whole block as a line over its sample numbers (1 to N, as the panel's
// chart numbers them), zoomed with the wheel and moved by dragging; "Reset
// View" shows the whole block again. The vertical axis reads codes or
// volts; "Cursor" reads the sample under the mouse: its number, code and
// volts. Two markers (vertical lines, dragged with the mouse or set in
// "Marker A" and "Marker B") bound a range whose mean, RMS, peak-to-peak
// and time apart "Between markers" reads in the axis's unit.
class BlockView final : public QWidget {
    Q_OBJECT
public:
    explicit BlockView(QWidget* parent = nullptr);

    QCustomPlot* plot() const { return plot_; }

    // Plots `codes` (a whole block, or the results of one so far) and shows
    // all of them, the newest at the right, the markers on the first and
    // the last. Replotting is the caller's. Each replot draws the results in
    // view thinned to their least and greatest code per pixel column
    // (min_max_columns.h), so that a block of more results than pixels
    // draws its envelope, a one-result spike included, and zooming in shows
    // every result again.
    void setBlock(std::span<const std::int32_t> codes);
    // Plots the results of a block on its way as setBlock does; the markers,
    // which bound a whole block, rest until it is in (their lines hidden,
    // their boxes disabled, their figures empty), so that a refresh lays
    // nothing out again.
    void setResultsSoFar(std::span<const std::int32_t> codes);
    void clear();
    // Relabels the volts axis, the cursor and the markers' figures; the
    // plotted codes stay. `rateHz` times the markers' distance.
    void setScale(double voltsPerCode, VoltUnit unit, std::optional<double> rateHz = {});

    // The markers' sample numbers, the smaller first (1 to N; 0 to 0 with no
    // block).
    std::pair<std::size_t, std::size_t> markerRange() const;
    // Puts the markers on samples `a` and `b` (clamped to the block).
    void setMarkers(std::size_t a, std::size_t b);

private:
    void resetView();
    void showAxis();
    void readCursor(QMouseEvent* event);
    void takeCodes(std::span<const std::int32_t> codes);
    void drawInView();
    void markersMoved();
    void grabMarker(QMouseEvent* event);
    void dragMarker(QMouseEvent* event);
    void dropMarker();

    QCustomPlot* plot_;
    QCPGraph* graph_;
    QCPAxis* voltsAxis_;
    VoltsAxis* volts_;
    QRadioButton* codesChoice_;
    QRadioButton* voltsChoice_;
    QLineEdit* cursor_;
    QSpinBox* markerA_;
    QSpinBox* markerB_;
    QCPItemStraightLine* lineA_;
    QCPItemStraightLine* lineB_;
    controls::ValueLabel* markerFigures_;
    QSpinBox* dragged_ = nullptr;      // the marker the mouse holds, if any
    std::vector<std::int32_t> codes_;  // what the markers measure and the plot draws
    // What the graph holds was thinned for: the range in view and its width
    // in pixels, until the codes change.
    double drawnLower_ = 0.0;
    double drawnUpper_ = 0.0;
    int drawnColumns_ = -1;
    double voltsPerCode_ = 0.0;
    std::optional<double> rateHz_;
    std::int32_t minimum_ = 0;
    std::int32_t maximum_ = 0;
    bool resultsSoFar_ = false;
};

}  // namespace orv::analysis_view
