// SPDX-License-Identifier: GPL-3.0-or-later
#include "missing_tooltips.h"
#include "noise_table_fixture.h"
#include "test_registry.h"

using namespace orv;
using test::NoiseTableFixture;

class NoiseTableTooltipTest final : public QObject {
    Q_OBJECT
private slots:
    // Every control of the Noise Table window says what it does, before a
    // run and with a table of cells.
    void everyControlHasATooltip() {
        NoiseTableFixture f;
        f.window->show();
        QVERIFY2(test::missingTooltips(f.window).isEmpty(),
                 qPrintable(test::missingTooltips(f.window).join(", ")));
        f.run(test::smallPlan());
        QVERIFY(f.table()->rowCount() > 0);
        QVERIFY2(test::missingTooltips(f.window).isEmpty(),
                 qPrintable(test::missingTooltips(f.window).join(", ")));
    }
};

ORV_REGISTER_TEST(NoiseTableTooltipTest);
#include "test_tooltips.moc"
