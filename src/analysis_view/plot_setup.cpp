// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis_view/plot_setup.h"

#include <qcustomplot.h>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace orv::analysis_view {

namespace {

class WholeNumberTicker final : public QCPAxisTicker {
protected:
    double getTickStep(const QCPRange& range) override {
        return std::max(1.0, QCPAxisTicker::getTickStep(range));
    }
};

// Recolours its plot whenever the plot's palette changes (a new
// application palette reaches every widget that has none of its own) and
// once before it is first shown, when every axis the view adds is there.
class PaletteFollower final : public QObject {
public:
    explicit PaletteFollower(QCustomPlot* plot) : QObject(plot), plot_(plot) {
        plot->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == plot_ &&
            (event->type() == QEvent::PaletteChange || event->type() == QEvent::Polish)) {
            followPalette(plot_);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QCustomPlot* plot_;
};

QColor blend(const QColor& from, const QColor& to, double share) {
    const auto mix = [share](int a, int b) { return int(std::lround(a + (b - a) * share)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                  mix(from.blue(), to.blue()));
}

}  // namespace

void followPalette(QCustomPlot* plot) {
    const QPalette& palette = plot->palette();
    const QColor background = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    const QColor grid = blend(background, text, 0.3);
    const QColor subGrid = blend(background, text, 0.15);
    plot->setBackground(background);
    for (QCPAxisRect* rect : plot->axisRects()) {
        for (QCPAxis* axis : rect->axes()) {
            axis->setBasePen(QPen(text));
            axis->setTickPen(QPen(text));
            axis->setSubTickPen(QPen(text));
            axis->setTickLabelColor(text);
            axis->setLabelColor(text);
            axis->grid()->setPen(QPen(grid, 0, Qt::DotLine));
            axis->grid()->setSubGridPen(QPen(subGrid, 0, Qt::DotLine));
            axis->grid()->setZeroLinePen(QPen(grid));
        }
    }
    if (plot->legend) {
        plot->legend->setBrush(background);
        plot->legend->setBorderPen(QPen(text));
        plot->legend->setTextColor(text);
    }
}

QCustomPlot* newPlot(QWidget* parent, const QString& accessibleName) {
    auto* plot = new QCustomPlot(parent);
    new PaletteFollower(plot);
    plot->setAccessibleName(accessibleName);
    plot->setLocale(QLocale::c());
    plot->setNotAntialiasedElements(QCP::aePlottables);
    // Every layer in one paint buffer: the overlay's own (for a selection
    // rectangle, which no view uses) would be cleared and drawn again at
    // every replot, a third of a replot's cost.
    plot->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    plot->setMinimumSize(320, 240);
    return plot;
}

QPushButton* newResetButton(QWidget* view, QCustomPlot* plot, const QString& objectName,
                            std::function<void()> reset) {
    auto* button = new QPushButton(QStringLiteral("Reset View"), view);
    button->setObjectName(objectName);
    button->setToolTip(QStringLiteral("Shows the whole plot again after dragging or zooming"));
    QObject::connect(button, &QPushButton::clicked, plot, [plot, reset = std::move(reset)] {
        reset();
        plot->replot();
    });
    return button;
}

void layOutView(QWidget* view, QLayout* controls, QCustomPlot* plot) {
    auto* layout = new QVBoxLayout(view);
    layout->addLayout(controls);
    layout->addWidget(plot, 1);
}

void useWholeNumberTicks(QCPAxis* axis) {
    axis->setTicker(QSharedPointer<QCPAxisTicker>(new WholeNumberTicker));
    axis->setNumberFormat(QStringLiteral("f"));
    axis->setNumberPrecision(0);
}

VoltsAxis::VoltsAxis(QCPAxis* codes, QCPAxis* volts, const QString& title)
    : QObject(volts), codes_(codes), volts_(volts), title_(title) {
    volts_->setNumberFormat(QStringLiteral("g"));
    volts_->setNumberPrecision(9);
    connect(codes_, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, &VoltsAxis::follow);
    setScale(1.0, VoltUnit{});
}

void VoltsAxis::setScale(double voltsPerCode, VoltUnit unit) {
    unitsPerCode_ = voltsPerCode * unit.perVolt;
    volts_->setLabel(title_ + QStringLiteral(" (") + QString::fromUtf8(unit.name) +
                     QStringLiteral(")"));
    follow();
}

void VoltsAxis::follow() {
    const QCPRange range = codes_->range();
    volts_->setRange(range.lower * unitsPerCode_, range.upper * unitsPerCode_);
}

}  // namespace orv::analysis_view
