// SPDX-License-Identifier: GPL-3.0-or-later
// The windows on the screen CTest gives this run (a 1366x768 screen at one
// device pixel to a pixel, a 1600x1000 one at two: tests/support/screens/):
// each opens within it, every control can be reached, and the chart is drawn
// at the screen's pixel ratio.
#include <QAction>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include "chart/chart_view.h"
#include "device/panel.h"
#include "main_window_fixture.h"
#include "test_registry.h"

using namespace orv;

namespace {

QRect available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

class ScreensTest : public QObject {
    Q_OBJECT
private slots:
    void mainWindowFitsTheScreen() {
        test::Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        const QRect screen = available();
        qInfo("screen %dx%d at %.0fx, window %dx%d", screen.width(), screen.height(),
              QGuiApplication::primaryScreen()->devicePixelRatio(), w.window.width(),
              w.window.height());
        QVERIFY(screen.contains(w.window.frameGeometry()));
        const QSize least = w.window.minimumSizeHint().expandedTo(w.window.minimumSize());
        QVERIFY(least.width() <= screen.width() && least.height() <= screen.height());
    }

    // The windows the main window opens open on the screen too.
    void openedWindowsFitTheScreen_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("window");
        QTest::newRow("Analysis") << "analysisAction"
                                  << "analysisWindow";
        QTest::newRow("Noise Table") << "noiseTableAction"
                                     << "noiseTableWindow";
        QTest::newRow("Manual") << "manualAction"
                                << "manualWindow";
    }
    void openedWindowsFitTheScreen() {
        QFETCH(QString, action);
        QFETCH(QString, window);
        test::Window w;
        w.window.findChild<QAction*>(action)->trigger();
        auto* opened = w.window.findChild<QWidget*>(window);
        QVERIFY(opened);
        QVERIFY(QTest::qWaitForWindowExposed(opened));
        QVERIFY2(available().contains(opened->frameGeometry()),
                 qPrintable(QString("%1x%2 at %3,%4")
                                .arg(opened->frameGeometry().width())
                                .arg(opened->frameGeometry().height())
                                .arg(opened->frameGeometry().x())
                                .arg(opened->frameGeometry().y())));
    }

    // Start, Write and Save File, wherever the window cuts the panel off,
    // come into view when they take the focus, as the keyboard takes them.
    void everyPanelButtonCanBeReached_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("Write") << "writeButton";
        QTest::newRow("Start") << "startButton";
        QTest::newRow("Save File") << "saveFileButton";
    }
    void everyPanelButtonCanBeReached() {
        QFETCH(QString, button);
        test::Window w;
        w.bus.addEvm("/dev/ttyS0");
        QTest::mouseClick(w.detect(), Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        auto* target = w.window.findChild<QPushButton*>(button);
        QVERIFY(target);
        auto* scroll = w.window.findChild<QScrollArea*>("clientScroll");
        scroll->ensureWidgetVisible(target);
        const QRect inView(target->mapTo(scroll->viewport(), QPoint(0, 0)), target->size());
        QVERIFY2(scroll->viewport()->rect().contains(inView),
                 qPrintable(QString("%1 at %2,%3 outside the %4x%5 view")
                                .arg(button)
                                .arg(inView.x())
                                .arg(inView.y())
                                .arg(scroll->viewport()->width())
                                .arg(scroll->viewport()->height())));
    }

    // The chart keeps its size in pixels and is drawn with the screen's
    // device pixels, so that its numbers are sharp.
    void chartIsDrawnAtTheScreensRatio() {
        test::Window w;
        w.bus.addEvm("/dev/ttyS0");
        QTest::mouseClick(w.detect(), Qt::LeftButton);
        auto* panel = w.window.findChild<device::ZN410Dlg*>();
        QVERIFY(panel);
        panel->findChild<QWidget*>("dataCount")->setProperty("text", "100");
        panel->StartAcquisition();
        auto* chart = panel->findChild<chart::ChartView*>("chartArea");
        const qreal ratio = chart->devicePixelRatioF();
        QCOMPARE(ratio, QGuiApplication::primaryScreen()->devicePixelRatio());
        QCOMPARE(chart->picture().devicePixelRatio(), ratio);
        QCOMPARE(chart->picture().size(), chart->pictureSize() * ratio);
    }
};

}  // namespace

ORV_REGISTER_TEST(ScreensTest);
#include "test_screens.moc"
