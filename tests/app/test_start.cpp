// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/main_window.h"
#include "app/session.h"
#include "device/panel.h"
#include "recording_prompts.h"
#include "test_registry.h"

using namespace orv;

class StartTest final : public QObject {
    Q_OBJECT
private slots:
    // Started with --simulate, the tool detects the simulated EVM at once,
    // as the Device menu's "Simulated EVM" does: its port (a pseudo-terminal)
    // shows, and the panel opens on it, its registers read. Without, nothing
    // is opened until "Detect EVM".
    void simulateDetectsTheSimulatedEvmAtOnce_data() {
        QTest::addColumn<bool>("simulate");
        QTest::newRow("--simulate") << true;
        QTest::newRow("no option") << false;
    }
    void simulateDetectsTheSimulatedEvmAtOnce() {
        QFETCH(bool, simulate);
        test::RecordingPrompts prompts;
        app::Session session({.ports = {}, .simulate = simulate, .seed = {}}, prompts, nullptr);
        QVERIFY(session.start());
        app::COrvellinDlg& window = session.window();
        QVERIFY(window.isVisible());
        const auto panel = [&] { return window.findChild<device::ZN410Dlg*>("devicePanel"); };
        const auto port = [&] { return window.findChild<QLabel*>("portStatus")->text(); };
        if (simulate) {
            QTRY_VERIFY_WITH_TIMEOUT(panel() != nullptr, 10000);
            QVERIFY2(port().startsWith(QStringLiteral("pts/")), qPrintable(port()));
            // The simulated EVM's power-on ADCON and DRATE.
            QCOMPARE(panel()->findChild<QLineEdit*>("readADCON")->text(), QStringLiteral("20"));
            QCOMPARE(panel()->findChild<QLineEdit*>("readDRATE")->text(), QStringLiteral("F0"));
        } else {
            QTest::qWait(200);
            QVERIFY(!panel());
            QCOMPARE(port(), QString());
        }
        QVERIFY(prompts.messages.empty());
    }
};

ORV_REGISTER_TEST(StartTest);
#include "test_start.moc"
