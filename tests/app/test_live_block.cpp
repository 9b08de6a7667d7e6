// SPDX-License-Identifier: GPL-3.0-or-later
#include <qcustomplot.h>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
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
    int count = 0;  // the results signalled
    QString origin;
    int points = 0;
    double newest = 0.0;
    double right = 0.0;
    QString samples;  // the Figures box's "Samples"
};

// The main window with the panel of a simulated EVM on ttyS0, paced like a
// board at 10 SPS (400 results take 40 s of its clock, which the panel
// shows once a second), the data count at 400 and the Analysis window open
// on no block.
struct LiveFixture : test::Window {
    LiveFixture() : evm(bus.addEvm("/dev/ttyS0", config(), sim::Wire::Paced)) {
        detect()->click();
        panel()->findChild<QLineEdit*>("dataCount")->setText(QString::number(kCount));
        window.OnSysCommand(app::kSysAnalysis);
    }
    static sim::EvmConfig config() {
        sim::EvmConfig config;
        config.powerOn[converter::DRATE] = 0x23;
        return config;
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
    QString figure(const char* name) {
        for (auto* field : analysis()->findChildren<QLineEdit*>()) {
            if (field->accessibleName() == QLatin1String(name)) {
                return field->text();
            }
        }
        return QStringLiteral("<no field %1>").arg(QLatin1String(name));
    }
    // Collects a block and looks at the window each time the panel says
    // more results have come (after the window has taken them), until the
    // whole block is in.
    std::vector<Seen> collect(std::function<void(int)> during = {}) {
        std::vector<Seen> seen;
        const auto watch = QObject::connect(
            panel(), &device::ZN410Dlg::resultsArrived, analysis(), [&](int count) {
                if (count == kCount) {
                    return;
                }
                QCPGraph* graph = blockPlot()->graph(0);
                seen.push_back(
                    {count, origin(), graph->dataCount(),
                     graph->dataCount() ? graph->data()->at(graph->dataCount() - 1)->key : 0.0,
                     blockPlot()->xAxis->range().upper, figure("Samples")});
                if (during) {
                    during(count);
                }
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
    // newest at the right, and the window says how far it has come; the
    // figures of the block shown before go from the first result on; then
    // the block itself shows as ever, with its figures.
    void theBlockViewFollowsTheResults() {
        LiveFixture f;
        QCOMPARE(f.origin(), QStringLiteral("No block"));
        f.collect();
        QCOMPARE(f.figure("Samples"), QString::number(kCount));
        const std::vector<Seen> seen = f.collect();

        QVERIFY2(seen.size() > 10, qPrintable(QString::number(seen.size())));
        for (const Seen& at : seen) {
            QCOMPARE(
                at.origin,
                QStringLiteral("Collecting: %1 of %2 results so far").arg(at.count).arg(kCount));
            QCOMPARE(at.points, at.count);
            QCOMPARE(at.newest, double(at.count));
            QCOMPARE(at.right, double(at.count) + 1.0);
            QCOMPARE(at.samples, QString());
        }
        QVERIFY(f.origin().startsWith(QStringLiteral("Collected ")));
        QCOMPARE(f.blockPlot()->graph(0)->dataCount(), kCount);
        QCOMPARE(f.figure("Samples"), QString::number(kCount));
        QVERIFY(!f.analysis()->showingResultsSoFar());
    }

    // The codes drawn are the items decoded: the results so far are the
    // block's first ones.
    void theResultsSoFarAreTheBlocksFirst() {
        LiveFixture f;
        std::vector<double> drawn;
        f.collect([&](int count) {
            if (drawn.empty() && count >= kCount / 2) {
                for (const QCPGraphData& point : *f.blockPlot()->graph(0)->data()) {
                    drawn.push_back(point.value);
                }
            }
        });

        QVERIFY(drawn.size() >= std::size_t(kCount / 2));
        const QCPGraph* graph = f.blockPlot()->graph(0);
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            QCOMPARE(drawn[i], graph->data()->at(int(i))->value);
        }
    }

    // A stopped block gives the view back to the block shown before, and
    // the figures with it.
    void aStoppedBlockLeavesTheBlockShown() {
        LiveFixture f;
        f.collect();
        const QString before = f.origin();
        const QString samples = f.figure("Samples");
        f.collect([&](int count) {
            if (count >= 100) {
                f.panel()->requestStop();
            }
        });

        QCOMPARE(f.origin(), before);
        QCOMPARE(f.blockPlot()->graph(0)->dataCount(), kCount);
        QCOMPARE(f.figure("Samples"), samples);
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
