// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "controls/screen_fit.h"

using namespace orv::controls;

namespace {

// Tests the helpers that keep a window within a screen's available area. fittedSize and fittedRect
// are pure functions checked against fixed rectangles; fitToScreen is checked on a real widget and
// the primary screen.
class ScreenFitTest final : public QObject {
    Q_OBJECT
private slots:
    // Each side is clamped on its own to the room the screen has.
    void sizeIsClampedToTheScreen_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("fitted");
        QTest::newRow("room to spare")
            << QRect(0, 0, 1920, 1040) << QSize(1100, 800) << QSize(1100, 800);
        QTest::newRow("exactly the room")
            << QRect(0, 0, 1100, 800) << QSize(1100, 800) << QSize(1100, 800);
        QTest::newRow("too low") << QRect(0, 0, 1366, 728) << QSize(1100, 800) << QSize(1100, 728);
        QTest::newRow("too narrow and low")
            << QRect(0, 30, 800, 570) << QSize(1100, 800) << QSize(800, 570);
        // The room's origin plays no part in the size. Only its width and height clamp the wanted
        // size, so a screen at a negative y still gives 1024×700.
        QTest::newRow("second screen, offset")
            << QRect(1920, -200, 1024, 700) << QSize(1100, 800) << QSize(1024, 700);
        // An empty request does not come back empty: each side is expected to be raised to at
        // least 1.
        QTest::newRow("nothing asked") << QRect(0, 0, 800, 600) << QSize(0, 0) << QSize(1, 1);
    }
    void sizeIsClampedToTheScreen() {
        QFETCH(QRect, available);
        QFETCH(QSize, wanted);
        QFETCH(QSize, fitted);
        QCOMPARE(fittedSize(wanted, available), fitted);
    }

    // A frame partly off the room moves the least that brings it in.
    void frameIsMovedInside_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("already inside")
            << QRect(0, 0, 1920, 1040) << QRect(100, 50, 1100, 800) << QPoint(100, 50);
        // The right edge is 600 + 1100 = 1700, past 1366, so x becomes 1366 − 1100 = 266. The
        // bottom is 300 + 700 = 1000, past 728, so y becomes 728 − 700 = 28.
        QTest::newRow("off the right and bottom")
            << QRect(0, 0, 1366, 728) << QRect(600, 300, 1100, 700) << QPoint(266, 28);
        QTest::newRow("off the top left, under a top panel")
            << QRect(0, 30, 1366, 738) << QRect(-50, 0, 800, 600) << QPoint(0, 30);
        // The room ends at x = −1280 + 1280 = 0. The frame's right edge is −100 + 800 = 700, so it
        // moves left to 0 − 800 = −800; y already fits.
        QTest::newRow("on a screen to the left")
            << QRect(-1280, 0, 1280, 1024) << QRect(-100, 100, 800, 600) << QPoint(-800, 100);
        // When the frame cannot fit, its top-left is pinned to the room's top-left rather than
        // centred or clamped at the far side.
        QTest::newRow("larger than the room: top left")
            << QRect(0, 0, 800, 600) << QRect(300, 300, 1100, 800) << QPoint(0, 0);
    }
    void frameIsMovedInside() {
        QFETCH(QRect, available);
        QFETCH(QRect, window);
        QFETCH(QPoint, at);
        const QRect fitted = fittedRect(window, available);
        QCOMPARE(fitted.topLeft(), at);
        // fittedRect only moves the frame; resizing is left to fittedSize.
        QCOMPARE(fitted.size(), window.size());
    }

    // On the screen there is, a window asking for more than it has gets
    // what there is, inside its available geometry.
    void aWindowFitsItsScreen() {
        // This uses the real primary screen, so it needs a platform that reports one.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget window;
        // Starting near the bottom-right corner means fitToScreen must both shrink the window and
        // move it back in.
        window.move(available.right() - 10, available.bottom() - 10);
        fitToScreen(window, available.size() + QSize(500, 400));
        QVERIFY(window.width() <= available.width());
        QVERIFY(window.height() <= available.height());
        // frameGeometry includes the window's decorations, so the whole framed window must lie
        // inside the available area, not just its client part.
        QVERIFY(available.contains(window.frameGeometry()));
    }
};

}  // namespace

QTEST_MAIN(ScreenFitTest)

#include "test_screen_fit.moc"
