// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis_view/block_view.h"

#include <qcustomplot.h>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "analysis_view/marker_figures.h"
#include "analysis_view/min_max_columns.h"
#include "analysis_view/plot_setup.h"
#include "controls/value_label.h"

namespace orv::analysis_view {

BlockView::BlockView(QWidget* parent)
    : QWidget(parent), plot_(newPlot(this, QStringLiteral("Block plot"))) {
    graph_ = plot_->addGraph(plot_->xAxis, plot_->yAxis);
    graph_->setPen(QPen(QColor(0x1F, 0x5F, 0xAF)));
    plot_->xAxis->setLabel(QStringLiteral("Sample"));
    plot_->yAxis->setLabel(QStringLiteral("Code"));
    useWholeNumberTicks(plot_->xAxis);
    useWholeNumberTicks(plot_->yAxis);
    // The volts axis sits beside the codes axis; one of the two shows.
    voltsAxis_ = plot_->axisRect()->addAxis(QCPAxis::atLeft);
    voltsAxis_->grid()->setVisible(true);
    volts_ = new VoltsAxis(plot_->yAxis, voltsAxis_, QStringLiteral("Input"));
    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot_->axisRect()->setRangeDragAxes(plot_->xAxis, plot_->yAxis);
    plot_->axisRect()->setRangeZoomAxes(plot_->xAxis, plot_->yAxis);

    codesChoice_ = new QRadioButton(QStringLiteral("Codes"), this);
    codesChoice_->setObjectName(QStringLiteral("codesAxis"));
    voltsChoice_ = new QRadioButton(QStringLiteral("Volts"), this);
    voltsChoice_->setObjectName(QStringLiteral("voltsAxis"));
    auto* choice = new QButtonGroup(this);
    choice->addButton(codesChoice_);
    choice->addButton(voltsChoice_);
    codesChoice_->setChecked(true);
    plot_->setToolTip(QStringLiteral(
        "Every result of the block in order; drag to move, wheel to zoom, point to read"));
    codesChoice_->setToolTip(QStringLiteral("Label the vertical axis in codes"));
    voltsChoice_->setToolTip(QStringLiteral("Label the vertical axis in volts at the input"));
    auto* reset =
        newResetButton(this, plot_, QStringLiteral("resetBlockView"), [this] { resetView(); });
    auto* cursorLabel = new QLabel(QStringLiteral("Cursor"), this);
    cursor_ = new QLineEdit(this);
    cursor_->setObjectName(QStringLiteral("cursor"));
    cursor_->setReadOnly(true);
    cursor_->setAccessibleName(cursorLabel->text());
    cursor_->setToolTip(QStringLiteral("The result under the mouse pointer on the plot"));
    cursor_->setMinimumWidth(cursor_->fontMetrics().horizontalAdvance(
                                 QStringLiteral("Sample 65535: code -8388608, -0.000000 mV")) +
                             12);
    cursorLabel->setBuddy(cursor_);
    cursor_->setToolTip(QStringLiteral("The sample under the mouse: its number, code and volts"));

    // The markers: lines on the plot, dragged with the mouse, and their
    // sample numbers in spin boxes for the keyboard.
    const auto newMarker = [this](const QString& name, const char* objectName, QColor colour) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QLatin1String(objectName));
        box->setAccessibleName(name);
        box->setToolTip(name + QStringLiteral(": the sample number of this marker; drag its "
                                              "line on the plot or type the number"));
        box->setRange(0, 0);
        connect(box, &QSpinBox::valueChanged, this, &BlockView::markersMoved);
        auto* line = new QCPItemStraightLine(plot_);
        line->setPen(QPen(colour, 1.0, Qt::DashLine));
        line->setSelectable(false);
        return std::pair(box, line);
    };
    std::tie(markerA_, lineA_) =
        newMarker(QStringLiteral("Marker A"), "markerA", QColor(0xC0, 0x30, 0x30));
    std::tie(markerB_, lineB_) =
        newMarker(QStringLiteral("Marker B"), "markerB", QColor(0x20, 0x90, 0x40));
    markerFigures_ = new controls::ValueLabel(this);
    markerFigures_->setObjectName(QStringLiteral("markerFigures"));
    markerFigures_->setAccessibleName(QStringLiteral("Between markers"));
    markerFigures_->setToolTip(QStringLiteral(
        "The results between the markers, both included: their mean, RMS of the deviations "
        "from the mean (standard deviation), peak-to-peak and the time between the markers"));
    markerFigures_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    markerFigures_->setWordWrap(true);

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Vertical axis:"), this));
    controls->addWidget(codesChoice_);
    controls->addWidget(voltsChoice_);
    controls->addSpacing(12);
    controls->addWidget(reset);
    controls->addStretch();
    controls->addWidget(cursorLabel);
    controls->addWidget(cursor_);
    auto* markers = new QHBoxLayout;
    auto* labelA = new QLabel(QStringLiteral("Marker A"), this);
    labelA->setBuddy(markerA_);
    auto* labelB = new QLabel(QStringLiteral("Marker B"), this);
    labelB->setBuddy(markerB_);
    markers->addWidget(labelA);
    markers->addWidget(markerA_);
    markers->addWidget(labelB);
    markers->addWidget(markerB_);
    markers->addWidget(markerFigures_, 1);
    auto* rows = new QVBoxLayout;
    rows->addLayout(controls);
    rows->addLayout(markers);
    layOutView(this, rows, plot_);

    connect(voltsChoice_, &QRadioButton::toggled, this, [this] {
        showAxis();
        markersMoved();
        plot_->replot();
    });
    connect(plot_, &QCustomPlot::afterLayout, this, &BlockView::drawInView);
    connect(plot_, &QCustomPlot::mouseMove, this, &BlockView::readCursor);
    connect(plot_, &QCustomPlot::mousePress, this, &BlockView::grabMarker);
    connect(plot_, &QCustomPlot::mouseMove, this, &BlockView::dragMarker);
    connect(plot_, &QCustomPlot::mouseRelease, this, &BlockView::dropMarker);
    showAxis();
    markersMoved();
}

void BlockView::setBlock(std::span<const std::int32_t> codes) {
    resultsSoFar_ = false;
    takeCodes(codes);
    const int last = int(codes.size());
    for (QSpinBox* box : {markerA_, markerB_}) {
        const QSignalBlocker quiet(box);
        box->setRange(last > 0 ? 1 : 0, last);
    }
    setMarkers(1, codes.size());
}

void BlockView::setResultsSoFar(std::span<const std::int32_t> codes) {
    if (!resultsSoFar_) {
        resultsSoFar_ = true;
        markersMoved();
    }
    takeCodes(codes);
}

void BlockView::takeCodes(std::span<const std::int32_t> codes) {
    codes_.assign(codes.begin(), codes.end());
    drawnColumns_ = -1;
    const auto [low, high] = std::minmax_element(codes.begin(), codes.end());
    minimum_ = codes.empty() ? 0 : *low;
    maximum_ = codes.empty() ? 0 : *high;
    cursor_->clear();
    resetView();
    drawInView();
}

// Before every replot, once the layout says how wide the plot is: the
// results in view, and one on either side so that the line runs on past
// the edges, thinned for that many pixel columns (min_max_columns.h). Nothing is done again
// while the view and its width stay as they are.
void BlockView::drawInView() {
    const QCPRange range = plot_->xAxis->range();
    const int columns = std::max(plot_->axisRect()->width(), 0);
    if (columns == drawnColumns_ && range.lower == drawnLower_ && range.upper == drawnUpper_) {
        return;
    }
    drawnColumns_ = columns;
    drawnLower_ = range.lower;
    drawnUpper_ = range.upper;
    // Sample i (from 0) is number i + 1 on the axis.
    const auto all = double(codes_.size());
    const auto first = std::size_t(std::clamp(std::floor(range.lower) - 2.0, 0.0, all));
    const auto end = std::size_t(std::clamp(std::ceil(range.upper) + 1.0, double(first), all));
    const std::size_t count = end - first;
    const std::vector<TracePoint> thinned =
        minMaxColumns(std::span(codes_).subspan(first, count), std::size_t(columns));
    // Thinned, both extremes of a column are drawn at its middle: one
    // upright stroke a pixel column, joined to the next by a step, so that
    // the envelope has no gaps where a column's extremes lie far apart.
    const bool byColumn = thinned.size() < count;
    QVector<QCPGraphData> points(qsizetype(thinned.size()));
    for (std::size_t i = 0; i < thinned.size(); ++i) {
        double number = thinned[i].number;
        if (byColumn) {
            const auto column = (std::size_t(number) - 1) * std::size_t(columns) / count;
            number = (double(column) + 0.5) * double(count) / double(columns) + 0.5;
        }
        points[qsizetype(i)] = QCPGraphData(double(first) + number, thinned[i].code);
    }
    graph_->data()->set(points, true);
}

void BlockView::clear() {
    setBlock({});
}

void BlockView::setScale(double voltsPerCode, VoltUnit unit, std::optional<double> rateHz) {
    voltsPerCode_ = voltsPerCode;
    rateHz_ = rateHz;
    volts_->setScale(voltsPerCode, unit);
    cursor_->clear();
    markersMoved();
}

std::pair<std::size_t, std::size_t> BlockView::markerRange() const {
    const auto a = std::size_t(markerA_->value());
    const auto b = std::size_t(markerB_->value());
    return {std::min(a, b), std::max(a, b)};
}

void BlockView::setMarkers(std::size_t a, std::size_t b) {
    {
        const QSignalBlocker quietA(markerA_);
        const QSignalBlocker quietB(markerB_);
        markerA_->setValue(int(std::min<std::size_t>(a, codes_.size())));
        markerB_->setValue(int(std::min<std::size_t>(b, codes_.size())));
    }
    markersMoved();
}

// The lines follow the spin boxes; the figures are worked out again.
void BlockView::markersMoved() {
    const bool any = !codes_.empty() && !resultsSoFar_;
    for (auto [box, line] : {std::pair(markerA_, lineA_), std::pair(markerB_, lineB_)}) {
        box->setEnabled(any);
        line->setVisible(any);
        line->point1->setCoords(box->value(), 0.0);
        line->point2->setCoords(box->value(), 1.0);
    }
    const auto [first, last] = markerRange();
    const std::optional<MarkerFigures> figures =
        any ? markerFigures(codes_, first, last, rateHz_) : std::nullopt;
    const bool volts = voltsChoice_->isChecked();
    markerFigures_->setValue(
        figures ? QString::fromStdString(
                      markerText(*figures, volts ? std::optional(voltsPerCode_) : std::nullopt))
                : QString());
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

// A press within a few pixels of a marker's line takes it, instead of
// dragging the view.
void BlockView::grabMarker(QMouseEvent* event) {
    if (codes_.empty() || resultsSoFar_ || event->button() != Qt::LeftButton) {
        return;
    }
    constexpr double kReach = 5.0;
    const double x = event->position().x();
    QSpinBox* nearest = nullptr;
    double distance = kReach;
    for (QSpinBox* box : {markerA_, markerB_}) {
        const double away = std::abs(plot_->xAxis->coordToPixel(box->value()) - x);
        if (away <= distance) {
            distance = away;
            nearest = box;
        }
    }
    if (nearest) {
        dragged_ = nearest;
        plot_->setInteraction(QCP::iRangeDrag, false);
    }
}

void BlockView::dragMarker(QMouseEvent* event) {
    if (dragged_) {
        dragged_->setValue(int(std::lround(plot_->xAxis->pixelToCoord(event->position().x()))));
    }
}

void BlockView::dropMarker() {
    if (dragged_) {
        dragged_ = nullptr;
        plot_->setInteraction(QCP::iRangeDrag, true);
    }
}

void BlockView::resetView() {
    const double count = double(codes_.size());
    plot_->xAxis->setRange(0.0, std::max(count, 1.0) + 1.0);
    const double margin = std::max(1.0, 0.05 * (double(maximum_) - double(minimum_)));
    plot_->yAxis->setRange(minimum_ - margin, maximum_ + margin);
}

void BlockView::showAxis() {
    const bool volts = voltsChoice_->isChecked();
    plot_->yAxis->setVisible(!volts);
    voltsAxis_->setVisible(volts);
}

void BlockView::readCursor(QMouseEvent* event) {
    const QPointF at = event->position();
    const long number = std::lround(plot_->xAxis->pixelToCoord(at.x()));
    if (!plot_->axisRect()->rect().contains(at.toPoint()) || number < 1 ||
        number > long(codes_.size())) {
        cursor_->clear();
        return;
    }
    const double code = codes_[std::size_t(number - 1)];
    cursor_->setText(QStringLiteral("Sample %1: code %2, %3")
                         .arg(number)
                         .arg(std::lround(code))
                         .arg(QString::fromStdString(voltsText(code * voltsPerCode_))));
}

}  // namespace orv::analysis_view
