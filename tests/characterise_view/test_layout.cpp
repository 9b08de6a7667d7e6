// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAccessible>
#include <QTimer>

#include "noise_table_fixture.h"
#include "sweep_plans.h"
#include "test_registry.h"

using namespace orv;
using test::NoiseTableFixture;

namespace {

const QString kWaiting = QStringLiteral("Waiting for the EVM to finish the block: ");

// Whether all of `widget` shows in its window: nothing of it scrolled or
// cut away.
bool wholeInView(QWidget* widget) {
    return widget->isVisible() && widget->visibleRegion().boundingRect() == widget->rect();
}

class LayoutTest final : public QObject {
    Q_OBJECT
private slots:
    // At its narrowest, while a stopped block is waited out, the window's
    // status stays in view, whole: the run's line, longer than the run's
    // column, keeps to one line, cut short on screen, while a screen reader
    // and its tooltip have it whole.
    void theStatusStaysInViewWhileTheRunWaits() {
        NoiseTableFixture f;
        f.window->show();
        f.window->resize(f.window->minimumSizeHint().width(), f.window->height());
        QVERIFY(QTest::qWaitForWindowExposed(f.window));
        QWidget* status = f.named(QStringLiteral("Status"));
        QWidget* runText = f.named(QStringLiteral("Run progress"));
        const int lineHeight = runText->fontMetrics().height();

        int seen = 0;
        bool statusInView = true;
        bool oneLine = true;
        bool wholeForReaders = true;
        QTimer turns;
        turns.setInterval(0);
        QObject::connect(&turns, &QTimer::timeout, [&] {
            const QString value =
                QAccessible::queryAccessibleInterface(runText)->text(QAccessible::Value);
            if (!value.startsWith(kWaiting)) {
                return;
            }
            ++seen;
            statusInView &= wholeInView(status) && f.status() == QStringLiteral("Running\u2026");
            oneLine &= runText->height() < 2 * lineHeight;
            wholeForReaders &=
                value.endsWith(QStringLiteral(" s")) && runText->toolTip().contains(value);
        });
        turns.start();
        bool stopped = false;
        QObject::connect(f.named<QProgressBar>(QStringLiteral("Cell progress")),
                         &QProgressBar::valueChanged, f.window, [&](int at) {
                             if (!stopped && at >= 20) {
                                 stopped = true;
                                 f.press("Stop");
                             }
                         });
        f.run(test::sweepPlanOf({1}, {10.0}, 32));

        QVERIFY(seen > 0);
        QVERIFY(statusInView);
        QVERIFY(oneLine);
        QVERIFY(wholeForReaders);
        QVERIFY(wholeInView(status));
    }
};

}  // namespace

ORV_REGISTER_TEST(LayoutTest);

#include "test_layout.moc"
