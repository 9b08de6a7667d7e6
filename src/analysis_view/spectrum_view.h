// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/density.h"
#include "analysis/spectrum.h"
#include "analysis/tone.h"

class QComboBox;
class QCPGraph;
class QCPItemText;
class QCustomPlot;
class QRadioButton;

namespace orv::analysis_view {

// The block's spectrum in dBFS over frequency: in Hz when the data rate is
// known, otherwise in cycles per sample, on a linear or a logarithmic axis
// (which leaves out bin 0). The fundamental reads "F", the harmonics counted
// in the tone's figures their order, 2 to 6.
//
// Or, chosen in "Show", the block's noise density averaged over segments
// (analysis/density.h: the default segment, Hann unless another window is
// chosen) in nV/sqrt(Hz) over a logarithmic frequency axis, or per
// sqrt(cycle/sample) at an unknown rate, with the block's noise density
// figure as a dashed line. The density is computed when first shown, once
// per block and window; a new scale only rescales it.
class SpectrumView final : public QWidget {
    Q_OBJECT
public:
    explicit SpectrumView(QWidget* parent = nullptr);

    QCustomPlot* plot() const { return plot_; }

    // Replotting is the caller's, here and in setRate.
    void setSpectrum(const analysis::Spectrum& spectrum,
                     const std::optional<analysis::ToneFigures>& tone);
    void clear();
    // Refits the frequencies to `rateHz` and the density to `voltsPerCode`;
    // neither the spectrum nor the density is recomputed.
    void setScale(double voltsPerCode, std::optional<double> rateHz);
    // The block the density is made of (copied), and its noise density
    // figure in codes per sqrt(cycle per sample) (BlockFigures'), or why it
    // is absent: the dashed line and the plot's description in density.
    void setDensityBlock(std::span<const std::int32_t> codes);
    void setDensityFigure(std::optional<double> codesPerRootCycle, const QString& absentReason);

    bool showingDensity() const;

private:
    static constexpr std::size_t kMarkers = 1 + analysis::kHarmonicCount;

    void plotSpectrum();
    void plotDensity();
    void replotShown();
    void resetView();
    void describe();
    // The density under the window chosen, computed the first time.
    const std::optional<analysis::DensitySpectrum>& density();

    QCustomPlot* plot_;
    QCPGraph* graph_;
    QCPGraph* markerDots_;
    std::array<QCPItemText*, kMarkers> markerLabels_{};
    QRadioButton* linearChoice_;
    QRadioButton* logChoice_;
    QComboBox* shown_;                        // spectrum or density
    QComboBox* densityWindow_;                // the density's window
    std::array<QWidget*, 3> spectrumOnly_{};  // the frequency axis' choice
    std::array<QWidget*, 2> densityOnly_{};   // the window's

    QCPGraph* figureLine_;  // the noise density figure, across the density

    std::size_t length_ = 0;
    std::vector<double> dbfs_;
    std::array<std::optional<std::size_t>, kMarkers> markerBins_{};
    std::optional<double> rateHz_;
    double voltsPerCode_ = 0.0;

    std::vector<std::int32_t> codes_;  // for the density, made when first shown
    static constexpr std::size_t kWindows = 3;
    std::array<std::optional<analysis::DensitySpectrum>, kWindows> densities_;
    std::array<bool, kWindows> densityMade_{};
    std::optional<double> figure_;
    QString absentReason_;
};

}  // namespace orv::analysis_view
