// SPDX-License-Identifier: GPL-3.0-or-later
// "Detect EVM" after an earlier window or program left the board in the
// middle of a block: the window waits it out, alive, instead of finding
// nothing.

#include <QLabel>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <array>

#include "converter/registers.h"
#include "device/panel.h"
#include "link/commands.h"
#include "link/detect.h"
#include "main_window_fixture.h"
#include "test_registry.h"

using namespace orv;

Q_DECLARE_METATYPE(orv::sim::BlockInput)

namespace {

class BusyDetectTest : public QObject {
    Q_OBJECT
private slots:
    // A block that ends within the limit is read out while the window runs
    // and says why it waits; then the board is found with the registers it
    // has after the reset. One that outlasts the limit gets one message box
    // saying the board is busy and how to end it.
    void detectWaitsOutABlock_data() {
        QTest::addColumn<sim::BlockInput>("input");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("messages");
        const QStringList busy{QString::fromStdString(link::busyBoardText())};
        QTest::newRow("held, 10 SPS, ends")
            << sim::BlockInput::Held << 10.0 << 50 << "ttyS0" << QStringList();
        QTest::newRow("dropped, 1000 SPS, ends")
            << sim::BlockInput::Dropped << 1000.0 << 3000 << "ttyS0" << QStringList();
        QTest::newRow("held, 1000 SPS, past the limit")
            << sim::BlockInput::Held << 1000.0 << 65535 << "Busy" << busy;
        QTest::newRow("dropped, 10 SPS, past the limit")
            << sim::BlockInput::Dropped << 10.0 << 65535 << "Busy" << busy;
    }
    void detectWaitsOutABlock() {
        QFETCH(sim::BlockInput, input);
        QFETCH(double, rate);
        QFETCH(int, count);
        QFETCH(QString, status);
        QFETCH(QStringList, messages);
        test::Window w;
        sim::Registers registers = sim::kPowerOnRegisters;
        registers[converter::DRATE] = *converter::drateOf(rate);
        sim::EvmModel& evm =
            w.bus.addEvm("/dev/ttyS0", {.powerOn = registers, .blockInput = input});
        {
            // The earlier program: its block under way, then gone.
            link::Link earlier({"/dev/ttyS0"}, w.bus.factory(), w.clock);
            QCOMPARE(link::FindEvm(earlier, w.prompts, 1), 1);
            earlier.SendFrame(link::ReadDataFrame(1, count), link::kCommandWaitMs);
            std::array<std::uint8_t, 4> item{};
            QCOMPARE(earlier.ReceiveBytes(item), link::link_status::kSuccess);
        }
        auto* statusText = w.window.findChild<QLabel*>("statusText");
        QString shown;
        bool leased = false;
        QTimer ticks;
        ticks.setInterval(0);
        connect(&ticks, &QTimer::timeout, this, [&] {
            if (!statusText->text().isEmpty()) {
                shown = statusText->text();
            }
            leased = leased || w.link.busy();
        });
        ticks.start();
        QTest::mouseClick(w.detect(), Qt::LeftButton);
        ticks.stop();
        QCOMPARE(shown, QString::fromStdString(link::stillSendingText(link::kBusyLimit)));
        QVERIFY(leased);
        QVERIFY(statusText->text().isEmpty());
        QVERIFY(!w.link.busy());
        QCOMPARE(w.status(), status);
        QStringList shownMessages;
        for (const auto& message : w.prompts.messages) {
            shownMessages << QString::fromStdString(message.text);
            QCOMPARE(message.owner, nullptr);
        }
        QCOMPARE(shownMessages, messages);
        auto* panel = w.window.findChild<device::ZN410Dlg*>("devicePanel");
        QCOMPARE(panel != nullptr, messages.isEmpty());
        if (panel) {
            QCOMPARE(w.window.panelData().image, evm.registers());
        }
    }
};

}  // namespace

ORV_REGISTER_TEST(BusyDetectTest);

#include "test_busy_detect.moc"
