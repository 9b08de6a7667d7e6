// SPDX-License-Identifier: GPL-3.0-or-later
#include <qcustomplot.h>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <vector>

#include "analysis_view/analysis_window.h"
#include "app/analysis_controller.h"
#include "device/panel.h"
#include "device/panel_data.h"
#include "main_window_fixture.h"
#include "test_registry.h"

using namespace orv;

namespace {

constexpr int kCount = 400;

// What the Analysis window showed while a block came.
struct Seen {
    QString origin;
    int points = 0;
    double newest = 0.0;
    double right = 0.0;
};

// The main window with the panel of a simulated EVM on ttyS0, paced like a
// board, the data count at 400 and the Analysis window open on no block.
struct LiveFixture : test::Window {
    LiveFixture() : evm(bus.addEvm("/dev/ttyS0", {}, sim::Wire::Paced)) {
        detect()->click();
        panel()->findChild<QLineEdit*>("dataCount")->setText(QString::number(kCount));
        window.OnSysCommand(app::kSysAnalysis);
    }
    device::ZN410Dlg* panel() { return window.findChild<device::ZN410Dlg*>("devicePanel"); }
    analysis_view::AnalysisWindow* analysis() { return window.analysisWindow(); }
    QCustomPlot* blockPlot() {
        for (auto* plot : analysis()->findChildren<QCustomPlot*>()) {
            if (plot->accessibleName() == QStringLiteral("Block plot")) {
                return plot;
            }
        }
        return nullptr;
    }
    QString origin() { return analysis()->findChild<QLabel*>("origin")->text(); }
    // Collects a block; while it comes, the panel says how many results
    // have arrived (as its progress shows them: at least one fewer than
    // the percentage of 400 that the bar reaches) and the window is
    // looked at after each.
    std::vector<Seen> collect() {
        std::vector<Seen> seen;
        auto* bar = panel()->findChild<QProgressBar*>("progress");
        const auto watch =
            QObject::connect(bar, &QProgressBar::valueChanged, analysis(), [&](int at) {
                if (!panel()->collecting() || at < 2 || at > 100) {
                    return;
                }
                emit panel()->resultsArrived((at - 1) * kCount / 100);
                QCPGraph* graph = blockPlot()->graph(0);
                seen.push_back(
                    {origin(), graph->dataCount(),
                     graph->dataCount() ? graph->data()->at(graph->dataCount() - 1)->key : 0.0,
                     blockPlot()->xAxis->range().upper});
            });
        panel()->findChild<QPushButton*>("startButton")->click();
        QObject::disconnect(watch);
        return seen;
    }

    sim::EvmModel& evm;
};

class LiveBlockTest final : public QObject {
    Q_OBJECT
private slots:
    // While the block comes the Block view draws the results so far, the
    // newest at the right, and the window says how far it has come; then
    // the block itself shows as ever.
    void theBlockViewFollowsTheResults() {
        LiveFixture f;
        QCOMPARE(f.origin(), QStringLiteral("No block"));
        const std::vector<Seen> seen = f.collect();

        QVERIFY(seen.size() > 10);
        for (const Seen& at : seen) {
            const int results = at.points;
            QCOMPARE(
                at.origin,
                QStringLiteral("Collecting: %1 of %2 results so far").arg(results).arg(kCount));
            QCOMPARE(at.newest, double(results));
            QCOMPARE(at.right, double(results) + 1.0);
        }
        QVERIFY(f.origin().startsWith(QStringLiteral("Collected ")));
        QCOMPARE(f.blockPlot()->graph(0)->dataCount(), kCount);
        QVERIFY(!f.analysis()->showingResultsSoFar());
    }

    // The codes drawn are the items decoded: the results so far are the
    // block's first ones.
    void theResultsSoFarAreTheBlocksFirst() {
        LiveFixture f;
        std::vector<double> drawn;
        auto* bar = f.panel()->findChild<QProgressBar*>("progress");
        QObject::connect(bar, &QProgressBar::valueChanged, f.analysis(), [&](int at) {
            if (drawn.empty() && f.panel()->collecting() && at >= 51 && at <= 100) {
                emit f.panel()->resultsArrived(kCount / 2);
                for (const QCPGraphData& point : *f.blockPlot()->graph(0)->data()) {
                    drawn.push_back(point.value);
                }
            }
        });
        f.panel()->findChild<QPushButton*>("startButton")->click();

        QCOMPARE(drawn.size(), std::size_t(kCount / 2));
        const QCPGraph* graph = f.blockPlot()->graph(0);
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            QCOMPARE(drawn[i], graph->data()->at(int(i))->value);
        }
    }

    // A stopped block gives the view back to the block shown before.
    void aStoppedBlockLeavesTheBlockShown() {
        LiveFixture f;
        f.collect();
        const QString before = f.origin();
        auto* bar = f.panel()->findChild<QProgressBar*>("progress");
        QObject::connect(bar, &QProgressBar::valueChanged, f.analysis(), [&](int at) {
            if (f.panel()->collecting() && at == 30) {
                emit f.panel()->resultsArrived(100);
                f.panel()->requestStop();
            }
        });
        f.panel()->findChild<QPushButton*>("startButton")->click();

        QCOMPARE(f.origin(), before);
        QCOMPARE(f.blockPlot()->graph(0)->dataCount(), kCount);
    }

    // "Save Capture…" is said on the status line: path and results.
    void aSavedCaptureIsSaid() {
        test::Window main;
        device::PanelData data;
        data.block.capture.codes = {1, 2, 3, 4, 5};
        data.block.capture.info.scale = {1, 30000.0, 2.5};
        app::AnalysisController controller(data, main.link, main.prompts, nullptr);
        QSignalSpy said(&controller, &app::AnalysisController::said);
        controller.open();
        QTemporaryDir folder;
        const QString path = QDir::toNativeSeparators(folder.filePath("said.csv"));
        main.prompts.fileAnswers.push_back(path.toStdString());
        controller.window()->findChild<QPushButton*>("saveCapture")->click();

        QCOMPARE(said.size(), 1);
        QCOMPARE(said[0][0].toString(), QStringLiteral("Saved capture %1 (5 results)").arg(path));
        delete controller.window();
    }
};

ORV_REGISTER_TEST(LiveBlockTest);

}  // namespace

#include "test_live_block.moc"
