// SPDX-License-Identifier: GPL-3.0-or-later
#include <qcustomplot.h>
#include <QCheckBox>
#include <QDir>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>

#include "analysis_view/min_max_columns.h"
#include "controls/value_label.h"
#include "test_registry.h"
#include "window_fixture.h"

using namespace orv;
using analysis_view::minMaxColumns;
using analysis_view::TracePoint;
using Points = std::vector<TracePoint>;
using Codes = std::vector<std::int32_t>;

Q_DECLARE_METATYPE(Codes)
Q_DECLARE_METATYPE(Points)

namespace {

// 1, 2, 3, ..., -1, -2, ...: a sawtooth of `length` around 0 with a
// one-sample spike of `spike` at `at`.
Codes quietWithSpike(std::size_t length, std::size_t at, std::int32_t spike) {
    Codes codes(length);
    for (std::size_t i = 0; i < length; ++i) {
        codes[i] = std::int32_t(i % 3) - 1;
    }
    codes[at] = spike;
    return codes;
}

// The window shown at its usual size with a block of 1000 results: codes
// 1000 +- 10 alternating, then from sample 501 on 2000 +- 30; gain 1,
// 1000 SPS, Vref 2.5 V.
struct MarkerFixture : test::WindowFixture {
    MarkerFixture() {
        Codes codes = test::alternatingBlock(500, 1000, 10);
        const Codes second = test::alternatingBlock(500, 2000, 30);
        codes.insert(codes.end(), second.begin(), second.end());
        window.showBlock(codes, {1, 1000.0, 2.5}, QStringLiteral("Collected"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QSpinBox* marker(const char* name) { return named<QSpinBox>(QString::fromLatin1(name)); }
    QString readout() { return named<controls::ValueLabel>("Between markers")->text(); }
    QCustomPlot* blockPlot() { return named<QCustomPlot>("Block plot"); }
};

class MarkersTest final : public QObject {
    Q_OBJECT
private slots:
    // Every column keeps its smallest and largest code in sample order;
    // short blocks stay whole.
    void thinningKeepsEveryColumnsExtremes_data() {
        QTest::addColumn<Codes>("codes");
        QTest::addColumn<int>("columns");
        QTest::addColumn<Points>("expected");
        QTest::newRow("no results") << Codes{} << 10 << Points{};
        QTest::newRow("two a column: all kept")
            << Codes{5, -5, 7, 1} << 2 << Points{{1, 5}, {2, -5}, {3, 7}, {4, 1}};
        QTest::newRow("no width yet: all kept")
            << Codes{5, -5, 7} << 0 << Points{{1, 5}, {2, -5}, {3, 7}};
        QTest::newRow("maximum before minimum") << Codes{0, 9, -1, -4, 2, 3, 3, 3, 3} << 3
                                                << Points{{2, 9}, {3, -1}, {4, -4}, {6, 3}, {7, 3}};
        QTest::newRow("constant column: one point")
            << Codes{4, 4, 4, 4, 4, 4, 4} << 2 << Points{{1, 4}, {5, 4}};
        QTest::newRow("uneven columns: 7 samples in 3")
            << Codes{1, 2, 3, 4, 5, 6, 7} << 3
            << Points{{1, 1}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}};
        QTest::newRow("extreme codes")
            << Codes{8388607, 0, 0, -8388608, 0, 0, 0} << 1 << Points{{1, 8388607}, {4, -8388608}};
    }
    void thinningKeepsEveryColumnsExtremes() {
        QFETCH(Codes, codes);
        QFETCH(int, columns);
        QFETCH(Points, expected);
        QCOMPARE(minMaxColumns(codes, std::size_t(columns)), expected);
    }

    // A spike one sample wide survives thinning anywhere in a long block,
    // and at most two points are left per column.
    void aOneSampleSpikeSurvives_data() {
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("spike");
        QTest::newRow("first sample, up") << 0 << 5000;
        QTest::newRow("middle, down") << 32767 << -5000;
        QTest::newRow("last sample, up") << 65534 << 8388607;
        QTest::newRow("a column's edge, down") << 65535 / 700 * 300 << -8388608;
    }
    void aOneSampleSpikeSurvives() {
        QFETCH(int, at);
        QFETCH(int, spike);
        const Codes codes = quietWithSpike(65535, std::size_t(at), spike);
        const Points points = minMaxColumns(codes, 700);
        QVERIFY(points.size() <= 1400);
        const auto found = std::ranges::find(points, TracePoint{double(at + 1), spike});
        QVERIFY(found != points.end());
        QVERIFY(std::ranges::is_sorted(points, {}, &TracePoint::number));
        // The quiet part's extremes are there too.
        QVERIFY(std::ranges::count(points, spike > 0 ? -1 : 1, &TracePoint::code) > 600);
    }

    // The markers start on the first and last sample; the readout then
    // reads the whole block, known by construction: two halves of 1000 +-
    // 10 and 2000 +- 30 have mean 1500 and variance (100 + 900) / 2 +
    // 500^2.
    void markersReadTheirRange_data() {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole block") << 1 << 1000
                                     << QString(
                                            "Samples 1 to 1000 (1000 results): mean 1500.000 "
                                            "codes, RMS (std) %1 codes, peak-to-peak 1040.000 "
                                            "codes, 0.999000 s apart")
                                            .arg(std::sqrt(500.0 + 250000.0), 0, 'f', 3);
        QTest::newRow("first half, markers swapped")
            << 500 << 1
            << "Samples 1 to 500 (500 results): mean 1000.000 codes, RMS (std) 10.000 "
               "codes, peak-to-peak 20.000 codes, 0.499000 s apart";
        // 1010 then 1970: mean 1490, each 480 from it.
        QTest::newRow("across the step")
            << 500 << 501
            << "Samples 500 to 501 (2 results): mean 1490.000 codes, RMS (std) "
               "480.000 codes, peak-to-peak 960.000 codes, 0.001000 s apart";
        QTest::newRow("one sample") << 7 << 7
                                    << "Samples 7 to 7 (1 result): mean 990.000 codes, RMS (std) "
                                       "0.000 codes, peak-to-peak 0.000 codes, 0.000000 s apart";
    }
    void markersReadTheirRange() {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(QString, expected);
        MarkerFixture f;
        QCOMPARE(f.marker("Marker A")->value(), 1);
        QCOMPARE(f.marker("Marker B")->value(), 1000);
        f.marker("Marker A")->setValue(a);
        f.marker("Marker B")->setValue(b);
        QCOMPARE(f.readout(), expected);
    }

    // In volts the figures follow the settings: 20 codes at gain 1 and
    // 2.5 V are 20 x 0.59604645 µV; at an unknown rate there is no time.
    void readoutFollowsTheUnitAndRate() {
        MarkerFixture f;
        f.marker("Marker B")->setValue(500);
        f.window.findChild<QRadioButton*>("voltsAxis")->setChecked(true);
        QVERIFY2(f.readout().contains(QStringLiteral("peak-to-peak 11.921 \u00B5V")),
                 qPrintable(f.readout()));
        QVERIFY(f.readout().contains(QStringLiteral("mean 596.046 \u00B5V")));
        QVERIFY(f.readout().contains(QStringLiteral("0.499000 s apart")));
        auto* rate = f.named<QComboBox>(QStringLiteral("Data rate"));
        QVERIFY(rate);
        rate->setCurrentIndex(rate->findText(QStringLiteral("Unknown")));
        QVERIFY2(f.readout().contains(QStringLiteral("time apart unknown")),
                 qPrintable(f.readout()));
    }

    // Dragging a marker's line moves it; a drag away from the lines moves
    // the view, not the markers.
    void draggingMovesAMarker() {
        MarkerFixture f;
        QCustomPlot* plot = f.blockPlot();
        plot->replot();
        const auto pixel = [&](double number) {
            return QPoint(int(std::lround(plot->xAxis->coordToPixel(number))),
                          int(plot->yAxis->coordToPixel(1500)));
        };
        QTest::mousePress(plot, Qt::LeftButton, {}, pixel(1000));
        QTest::mouseMove(plot, pixel(600));
        QTest::mouseRelease(plot, Qt::LeftButton, {}, pixel(600));
        QVERIFY(std::abs(f.marker("Marker B")->value() - 600) <= 2);
        QCOMPARE(f.marker("Marker A")->value(), 1);
        QVERIFY(f.readout().startsWith(
            QStringLiteral("Samples 1 to %1").arg(f.marker("Marker B")->value())));
    }

    // "Between markers only" saves just the markers' range; unchecked, the
    // whole block. The saved window says what it wrote.
    void savesBetweenMarkers_data() {
        QTest::addColumn<bool>("between");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("between markers") << true << 498 << 503;
        QTest::newRow("whole block") << false << 1 << 1000;
    }
    void savesBetweenMarkers() {
        QFETCH(bool, between);
        QFETCH(int, first);
        QFETCH(int, last);
        MarkerFixture f;
        f.marker("Marker A")->setValue(503);
        f.marker("Marker B")->setValue(498);
        if (between) {
            f.named<QCheckBox>(QStringLiteral("Between markers only"))->setChecked(true);
        }
        QSignalSpy saved(&f.window, &analysis_view::AnalysisWindow::captureSaved);
        QTemporaryDir folder;
        const QString path = QDir::toNativeSeparators(folder.filePath("part.csv"));
        f.prompts.fileAnswers.push_back(path.toStdString());
        QTest::mouseClick(f.named<QPushButton>(QStringLiteral("Save Capture\u2026")),
                          Qt::LeftButton);

        const capture::CaptureReading reading = test::readCaptureFile(path);
        QVERIFY(reading.capture);
        const Codes& codes = reading.capture->codes;
        QCOMPARE(codes.size(), std::size_t(last - first + 1));
        for (int number = first; number <= last; ++number) {
            const std::int32_t expected =
                number <= 500 ? (number % 2 ? 990 : 1010) : (number % 2 ? 1970 : 2030);
            QCOMPARE(codes[std::size_t(number - first)], expected);
        }
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved[0][0].toString(), path);
        QCOMPARE(saved[0][1].value<std::size_t>(), std::size_t(last - first + 1));
    }

    // Results on their way replace the block in the Block view, all in
    // view with the newest at the right, and the window says so; the
    // figures, the last block's, go meanwhile. A block that does not come
    // gives the view back to the block shown, and its figures.
    void resultsSoFarShowInTheBlockView() {
        MarkerFixture f;
        QCustomPlot* plot = f.blockPlot();
        const QString figureBefore = f.figure(QStringLiteral("Mean"));
        const Codes soFar = quietWithSpike(30000, 29999, 900000);
        f.window.showResultsSoFar(soFar, 65535);

        QVERIFY(f.window.showingResultsSoFar());
        const QString origin = f.window.findChild<QLabel*>("origin")->text();
        QCOMPARE(origin, QStringLiteral("Collecting: 30000 of 65535 results so far"));
        QVERIFY(plot->graph(0)->dataCount() <= 2 * plot->axisRect()->width());
        QVERIFY(plot->graph(0)->dataCount() > 2);
        // The newest result at the right (in the last pixel column, where
        // its column's stroke stands), its spike in view.
        const double newest = plot->graph(0)->data()->at(plot->graph(0)->dataCount() - 1)->key;
        QVERIFY2(plot->xAxis->coordToPixel(30000.0) - plot->xAxis->coordToPixel(newest) <= 1.0,
                 qPrintable(QString::number(newest)));
        QVERIFY(plot->xAxis->range().upper >= 30000.0);
        QVERIFY(plot->xAxis->range().upper < 30010.0);
        QVERIFY(plot->yAxis->range().contains(900000.0));
        QVERIFY(!figureBefore.isEmpty());
        QCOMPARE(f.figure(QStringLiteral("Mean")), QString());
        QVERIFY(!f.named(QStringLiteral("Copy Figures"))->isEnabled());

        f.window.endResultsSoFar();
        QVERIFY(!f.window.showingResultsSoFar());
        QCOMPARE(f.window.findChild<QLabel*>("origin")->text(), QStringLiteral("Collected"));
        QCOMPARE(plot->graph(0)->dataCount(), 1000);
        QCOMPARE(f.figure(QStringLiteral("Mean")), figureBefore);
        QVERIFY(f.named(QStringLiteral("Copy Figures"))->isEnabled());
    }

    // Every new control is named and says what it does.
    void newControlsAreNamedAndExplained() {
        MarkerFixture f;
        for (const char* name :
             {"Marker A", "Marker B", "Between markers", "Between markers only"}) {
            QWidget* control = f.named(QString::fromLatin1(name));
            QVERIFY2(control, name);
            QVERIFY2(!control->toolTip().isEmpty(), name);
        }
    }
};

ORV_REGISTER_TEST(MarkersTest);

}  // namespace

#include "test_markers.moc"
