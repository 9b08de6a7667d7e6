// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis_view/spectrum_view.h"

#include <qcustomplot.h>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

#include "analysis_view/plot_setup.h"
#include "numbers/format.h"

namespace orv::analysis_view {

namespace {

constexpr double kDecibelStep = 10.0;
// The lowest dBFS the view fits to: far below any real converter's floor,
// above the value of bins with no power at all (analysis::kFloorDbfs).
constexpr double kLowestShown = -250.0;
// The scale of a spectrum with no power at all.
constexpr double kEmptyLowest = -200.0;

const char* const kMarkerTexts[] = {"F", "2", "3", "4", "5", "6"};

constexpr double kNano = 1e9;
// The density's windows, in the list's order.
constexpr std::array<analysis::DensityWindow, 3> kDensityWindows{
    analysis::DensityWindow::Hann, analysis::DensityWindow::BlackmanHarris,
    analysis::DensityWindow::FlatTop};
const char* const kDensityWindowTexts[] = {"Hann", "Blackman-Harris", "Flat-top"};

}  // namespace

SpectrumView::SpectrumView(QWidget* parent)
    : QWidget(parent), plot_(newPlot(this, QStringLiteral("Spectrum plot"))) {
    graph_ = plot_->addGraph();
    graph_->setPen(QPen(QColor(0x1F, 0x5F, 0xAF)));
    markerDots_ = plot_->addGraph();
    markerDots_->setLineStyle(QCPGraph::lsNone);
    markerDots_->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCircle, QColor(0xC0, 0x30, 0x20), 8));
    markerDots_->setAntialiasedScatters(true);
    for (std::size_t i = 0; i < kMarkers; ++i) {
        auto* label = new QCPItemText(plot_);
        label->setText(QString::fromLatin1(kMarkerTexts[i]));
        label->setColor(QColor(0xC0, 0x30, 0x20));
        label->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        label->setPadding(QMargins(0, 0, 0, 6));
        label->setClipToAxisRect(true);
        label->setVisible(false);
        markerLabels_[i] = label;
    }
    plot_->yAxis->setLabel(QStringLiteral("Magnitude (dBFS)"));
    plot_->yAxis->setNumberFormat(QStringLiteral("f"));
    plot_->yAxis->setNumberPrecision(0);
    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);

    linearChoice_ = new QRadioButton(QStringLiteral("Linear"), this);
    linearChoice_->setObjectName(QStringLiteral("linearFrequency"));
    logChoice_ = new QRadioButton(QStringLiteral("Logarithmic"), this);
    logChoice_->setObjectName(QStringLiteral("logFrequency"));
    auto* choice = new QButtonGroup(this);
    choice->addButton(linearChoice_);
    choice->addButton(logChoice_);
    logChoice_->setChecked(true);
    plot_->setToolTip(
        QStringLiteral("The block's spectrum in dB below full scale, the tone and its "
                       "harmonics marked; drag to move, wheel to zoom"));
    linearChoice_->setToolTip(QStringLiteral("Space the frequencies evenly"));
    logChoice_->setToolTip(QStringLiteral("Space the frequencies by decades"));
    figureLine_ = plot_->addGraph();
    figureLine_->setPen(QPen(QColor(0xC0, 0x30, 0x20), 1, Qt::DashLine));

    shown_ = new QComboBox(this);
    shown_->setObjectName(QStringLiteral("spectrumShows"));
    shown_->setAccessibleName(QStringLiteral("Spectrum shows"));
    shown_->addItem(QStringLiteral("Spectrum (dBFS)"));
    shown_->addItem(QStringLiteral("Noise density"));
    shown_->setToolTip(
        QStringLiteral("The spectrum in dB below full scale, or the noise density in nV/\u221AHz "
                       "averaged over segments of the block"));
    densityWindow_ = new QComboBox(this);
    densityWindow_->setObjectName(QStringLiteral("densityWindow"));
    densityWindow_->setAccessibleName(QStringLiteral("Density window"));
    for (const char* text : kDensityWindowTexts) {
        densityWindow_->addItem(QString::fromLatin1(text));
    }
    densityWindow_->setToolTip(QStringLiteral(
        "The window on each segment of the noise density: Hann, Blackman-Harris for lower "
        "leakage beside strong tones, flat-top for the tones' true levels"));
    densityWindow_->hide();

    auto* reset =
        newResetButton(this, plot_, QStringLiteral("resetSpectrumView"), [this] { resetView(); });
    auto* controls = new QHBoxLayout;
    // The frequency axis is the spectrum's choice, the window the density's:
    // only the shown one's controls are in sight.
    auto* axisLabel = new QLabel(QStringLiteral("Frequency axis:"), this);
    auto* windowLabel = new QLabel(QStringLiteral("Window:"), this);
    windowLabel->setBuddy(densityWindow_);
    windowLabel->hide();
    spectrumOnly_ = {axisLabel, linearChoice_, logChoice_};
    densityOnly_ = {windowLabel, densityWindow_};
    controls->addWidget(shown_);
    controls->addSpacing(12);
    controls->addWidget(windowLabel);
    controls->addWidget(densityWindow_);
    controls->addWidget(axisLabel);
    controls->addWidget(linearChoice_);
    controls->addWidget(logChoice_);
    controls->addSpacing(12);
    controls->addWidget(reset);
    controls->addStretch();
    layOutView(this, controls, plot_);

    connect(logChoice_, &QRadioButton::toggled, this, [this] {
        replotShown();
        plot_->replot();
    });
    connect(shown_, &QComboBox::currentIndexChanged, this, [this] {
        // The density is always over decades.
        const bool density = showingDensity();
        for (QWidget* control : spectrumOnly_) {
            control->setVisible(!density);
        }
        for (QWidget* control : densityOnly_) {
            control->setVisible(density);
        }
        replotShown();
        plot_->replot();
    });
    connect(densityWindow_, &QComboBox::currentIndexChanged, this, [this] {
        replotShown();
        plot_->replot();
    });
    replotShown();
}

bool SpectrumView::showingDensity() const {
    return shown_->currentIndex() == 1;
}

void SpectrumView::setSpectrum(const analysis::Spectrum& spectrum,
                               const std::optional<analysis::ToneFigures>& tone) {
    length_ = spectrum.length;
    dbfs_ = spectrum.dbfs;
    markerBins_ = {};
    if (tone) {
        markerBins_[0] = tone->fundamentalBin;
        // Only harmonics counted in the figures are marked.
        if (tone->spectral) {
            const auto& harmonics = tone->spectral->harmonicBins;
            std::copy(harmonics.begin(), harmonics.end(), markerBins_.begin() + 1);
        }
    }
    replotShown();
}

void SpectrumView::clear() {
    setDensityBlock({});
    setDensityFigure(std::nullopt, QString());
    setSpectrum({}, std::nullopt);
}

void SpectrumView::setScale(double voltsPerCode, std::optional<double> rateHz) {
    voltsPerCode_ = voltsPerCode;
    rateHz_ = rateHz;
    replotShown();
}

void SpectrumView::setDensityBlock(std::span<const std::int32_t> codes) {
    codes_.assign(codes.begin(), codes.end());
    densities_ = {};
    densityMade_ = {};
    replotShown();
}

void SpectrumView::setDensityFigure(std::optional<double> codesPerRootCycle,
                                    const QString& absentReason) {
    figure_ = codesPerRootCycle;
    absentReason_ = absentReason;
    replotShown();
}

const std::optional<analysis::DensitySpectrum>& SpectrumView::density() {
    const auto window = std::size_t(std::max(densityWindow_->currentIndex(), 0));
    if (!densityMade_[window]) {
        densityMade_[window] = true;
        const std::size_t segment = analysis::defaultSegment(codes_.size());
        if (segment > 0) {
            densities_[window] = analysis::welchDensity(codes_, segment, kDensityWindows[window]);
        }
    }
    return densities_[window];
}

void SpectrumView::replotShown() {
    const bool density = showingDensity();
    markerDots_->setVisible(!density);
    figureLine_->setVisible(density);
    if (density) {
        for (QCPItemText* label : markerLabels_) {
            label->setVisible(false);
        }
        plotDensity();
    } else {
        plot_->yAxis->setScaleType(QCPAxis::stLinear);
        plot_->yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
        plot_->yAxis->setNumberFormat(QStringLiteral("f"));
        plot_->yAxis->setNumberPrecision(0);
        plot_->yAxis->setLabel(QStringLiteral("Magnitude (dBFS)"));
        plotSpectrum();
    }
    describe();
}

// The density's points, in nV per root hertz (or per root cycle per sample)
// from codes^2 per cycle per sample: scaled here, never recomputed.
void SpectrumView::plotDensity() {
    plot_->xAxis->setScaleType(QCPAxis::stLogarithmic);
    plot_->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTickerLog));
    plot_->yAxis->setScaleType(QCPAxis::stLogarithmic);
    plot_->yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTickerLog));
    plot_->yAxis->setNumberFormat(QStringLiteral("gb"));
    plot_->yAxis->setNumberPrecision(3);
    plot_->xAxis->setLabel(rateHz_ ? QStringLiteral("Frequency (Hz)")
                                   : QStringLiteral("Frequency (cycles/sample)"));
    plot_->yAxis->setLabel(rateHz_ ? QStringLiteral("Noise density (nV/\u221AHz)")
                                   : QStringLiteral("Noise density (nV/\u221A(cycle/sample))"));
    const double perCycle = rateHz_.value_or(1.0);
    const double nvPerRootCode = voltsPerCode_ * kNano / std::sqrt(perCycle);
    QVector<QCPGraphData> points;
    if (const auto& made = density()) {
        points.reserve(qsizetype(made->density.size()));
        // Bin 0 has no place on a logarithmic axis.
        for (std::size_t bin = 1; bin < made->density.size(); ++bin) {
            points.append(QCPGraphData(made->frequency[bin] * perCycle,
                                       std::sqrt(made->density[bin]) * nvPerRootCode));
        }
    }
    graph_->data()->set(points, true);
    QVector<QCPGraphData> line;
    if (figure_ && !points.isEmpty()) {
        const double level = *figure_ * voltsPerCode_ * kNano / std::sqrt(perCycle);
        line = {QCPGraphData(points.front().key, level), QCPGraphData(points.back().key, level)};
    }
    figureLine_->data()->set(line, true);
    resetView();
}

// In density, the plot tells a screen reader the block's noise density.
void SpectrumView::describe() {
    if (!showingDensity()) {
        plot_->setAccessibleDescription(QString());
        return;
    }
    if (!figure_ || codes_.empty()) {
        plot_->setAccessibleDescription(absentReason_.isEmpty()
                                            ? QStringLiteral("No noise density")
                                            : QStringLiteral("No noise density: ") + absentReason_);
        return;
    }
    const double perCycle = rateHz_.value_or(1.0);
    const double level = *figure_ * voltsPerCode_ * kNano / std::sqrt(perCycle);
    plot_->setAccessibleDescription(
        QStringLiteral("Noise density ") + QString::fromStdString(numbers::fixedText(level, 2)) +
        (rateHz_ ? QStringLiteral(" nV/\u221AHz") : QStringLiteral(" nV/\u221A(cycle/sample)")) +
        QStringLiteral(": the median away from DC, the tone and its harmonics"));
}

// Sets the plotted points, the axes and the markers from the kept spectrum:
// cheap enough to redo for every change of rate or axis.
void SpectrumView::plotSpectrum() {
    const bool logarithmic = logChoice_->isChecked();
    if (logarithmic) {
        plot_->xAxis->setScaleType(QCPAxis::stLogarithmic);
        plot_->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTickerLog));
    } else {
        plot_->xAxis->setScaleType(QCPAxis::stLinear);
        plot_->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    }
    plot_->xAxis->setLabel(rateHz_ ? QStringLiteral("Frequency (Hz)")
                                   : QStringLiteral("Frequency (cycles/sample)"));

    const double perBin = length_ ? rateHz_.value_or(1.0) / double(length_) : 0.0;
    // Bin 0 has no place on a logarithmic axis.
    const std::size_t first = logarithmic ? 1 : 0;
    QVector<QCPGraphData> points;
    points.reserve(qsizetype(dbfs_.size()));
    for (std::size_t bin = first; bin < dbfs_.size(); ++bin) {
        points.append(QCPGraphData(double(bin) * perBin, dbfs_[bin]));
    }
    graph_->data()->set(points, true);

    QVector<QCPGraphData> dots;
    for (std::size_t i = 0; i < kMarkers; ++i) {
        const auto& bin = markerBins_[i];
        const bool shown = bin && *bin < dbfs_.size();
        markerLabels_[i]->setVisible(shown);
        if (shown) {
            const double frequency = double(*bin) * perBin;
            dots.append(QCPGraphData(frequency, dbfs_[*bin]));
            markerLabels_[i]->position->setCoords(frequency, dbfs_[*bin]);
        }
    }
    markerDots_->data()->set(dots, false);
    resetView();
}

void SpectrumView::resetView() {
    if (showingDensity()) {
        // Every point in sight: the density is positive, bin 0 left out.
        bool found = false;
        const QCPRange keys = graph_->data()->keyRange(found);
        plot_->xAxis->setRange(found ? keys : QCPRange(1e-3, 0.5));
        const QCPRange values = graph_->data()->valueRange(found);
        if (found && values.lower > 0.0) {
            constexpr double kMargin = 1.5;  // a little room above and below, over decades
            plot_->yAxis->setRange(values.lower / kMargin, values.upper * kMargin);
        } else {
            plot_->yAxis->setRange(1.0, 1000.0);
        }
        return;
    }
    const double perBin = length_ ? rateHz_.value_or(1.0) / double(length_) : 0.0;
    const std::size_t last = dbfs_.empty() ? 0 : dbfs_.size() - 1;
    if (last < 1) {
        plot_->xAxis->setRange(logChoice_->isChecked() ? QCPRange(1e-3, 0.5) : QCPRange(0.0, 0.5));
    } else {
        const std::size_t first = logChoice_->isChecked() ? 1 : 0;
        plot_->xAxis->setRange(double(first) * perBin, double(last) * perBin);
    }
    // Fits the bins with power above DC; bins of no power stay off the scale.
    double lowest = kEmptyLowest;
    double highest = kEmptyLowest;
    bool anyPower = false;
    for (std::size_t bin = 1; bin < dbfs_.size(); ++bin) {
        const double value = dbfs_[bin];
        if (value > analysis::kFloorDbfs) {
            lowest = anyPower ? std::min(lowest, value) : value;
            highest = anyPower ? std::max(highest, value) : value;
            anyPower = true;
        }
    }
    lowest = std::max(kLowestShown, std::floor(lowest / kDecibelStep) * kDecibelStep);
    // Room above the highest bin for the markers' labels.
    highest = std::max(0.0, std::ceil(highest / kDecibelStep) * kDecibelStep) + kDecibelStep;
    plot_->yAxis->setRange(lowest - kDecibelStep, highest);
}

}  // namespace orv::analysis_view
