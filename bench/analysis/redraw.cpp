// SPDX-License-Identifier: GPL-3.0-or-later
#include "redraw.h"

#include <qcustomplot.h>

#include <QApplication>
#include <span>
#include <string>

#include "analysis_view/analysis_window.h"
#include "controls/window_prompts.h"
#include "measure.h"

namespace orv::bench {

namespace {

constexpr double kGoalMs = 30.0;

// The benchmark asks nothing of the user.
class SilentPrompts final : public controls::WindowPrompts {
public:
    void message(QWidget*, const std::string&, const std::string&, seams::MessageIcon) override {}
    std::optional<std::uint32_t> chooseColour(QWidget*, std::uint32_t) override { return {}; }
    std::optional<std::string> chooseFile(QWidget*, const seams::FileRequest&) override {
        return {};
    }
};

}  // namespace

void runRedraw(const std::vector<std::int32_t>& codes, int repeats) {
    SilentPrompts prompts;
    analysis_view::AnalysisWindow window(prompts);
    window.resize(1100, 700);
    window.show();
    QApplication::processEvents();
    const analysis::Scale scale{.gain = 1, .rateHz = 30000.0, .vref = 2.5};
    const auto plots = window.findChildren<QCustomPlot*>();

    printSection("The Analysis window taking a block of " + std::to_string(codes.size()) +
                 " samples, median of " + std::to_string(repeats) + " runs after one warm-up");
    measure("figures, fields, view in sight", std::nullopt, repeats, [&] {
        window.showBlock(codes, scale, QStringLiteral("Collected"));
        plots.front()->replot(QCustomPlot::rpImmediateRefresh);
    });
    measure("figures, fields, all three views", kGoalMs, repeats, [&] {
        window.showBlock(codes, scale, QStringLiteral("Collected"));
        for (QCustomPlot* plot : plots) {
            plot->replot(QCustomPlot::rpImmediateRefresh);
        }
    });
    // What a collection's display pace costs each time: half the block so
    // far, its label and the Block view drawn with the events that follow.
    const std::span<const std::int32_t> half(codes.data(), codes.size() / 2);
    measure("results so far, one refresh", std::nullopt, repeats, [&] {
        window.showResultsSoFar(half, codes.size());
        QApplication::processEvents();
    });
}

}  // namespace orv::bench
