// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "converter/collect.h"
#include "converter/register_io.h"
#include "noise_table_fixture.h"
#include "sweep_plans.h"
#include "test_registry.h"
#include "value_watch.h"

using namespace orv;
using test::NoiseTableFixture;

namespace {

const QString kWaiting = QStringLiteral("Waiting for the EVM to finish the block: ");

// What a view shows while a stopped block of `rateSps` is waited out, from
// `left` results down to the last one.
QStringList countdownFrom(int left, double rateSps) {
    QStringList texts;
    for (int k = left; k >= 1; --k) {
        texts << QString::fromStdString(
            converter::waitingText(k, converter::collectionSeconds(k, rateSps)));
    }
    return texts;
}

class StopTest final : public QObject {
    Q_OBJECT
private slots:
    // Stopped in the middle of a cell's block, the run reads the rest and
    // discards it, as the EVM sends the whole block whatever the host does
    // (a USB adapter holds what the tool sends meanwhile, a plain UART drops
    // it): the run's progress counts the results left down to the last, a
    // screen reader reading each as the value, and only then are the
    // registers written back. The next exchange finds the EVM listening.
    // Closing the window stops the run the same way, the window hidden.
    void stopWaitsTheBlockOut_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("boardKind");  // sim::BlockInput
        QTest::addColumn<bool>("byClosing");
        const int held = int(sim::BlockInput::Held);
        const int dropped = int(sim::BlockInput::Dropped);
        QTest::newRow("Stop, 10 SPS, held") << 10.0 << held << false;
        QTest::newRow("Stop, 10 SPS, dropped") << 10.0 << dropped << false;
        QTest::newRow("Stop, 1000 SPS, held") << 1000.0 << held << false;
        QTest::newRow("Stop, 1000 SPS, dropped") << 1000.0 << dropped << false;
        QTest::newRow("closing, 10 SPS, dropped") << 10.0 << dropped << true;
    }
    void stopWaitsTheBlockOut() {
        QFETCH(double, rate);
        QFETCH(int, boardKind);
        QFETCH(bool, byClosing);
        NoiseTableFixture f(true, {.toneHz = 0.0, .blockInput = sim::BlockInput(boardKind)});
        f.window->show();
        const sim::Registers before = f.evm.registers();
        test::ValueWatch runText(*f.named(QStringLiteral("Run progress")));
        bool stopped = false;
        QObject::connect(f.named<QProgressBar>(QStringLiteral("Cell progress")),
                         &QProgressBar::valueChanged, f.window, [&](int at) {
                             if (!stopped && at >= 50) {
                                 stopped = true;
                                 byClosing ? void(f.window->close()) : f.press("Stop");
                             }
                         });
        f.run(test::sweepPlanOf({1}, {rate}, 32));

        QVERIFY(stopped);
        const QStringList shown = runText.values();
        const auto waiting = std::find_if(shown.begin(), shown.end(), [](const QString& text) {
            return text.startsWith(kWaiting);
        });
        QVERIFY(waiting != shown.end());
        const int left = waiting->mid(kWaiting.size()).section(QLatin1Char(' '), 0, 0).toInt();
        QVERIFY2(left > 0 && left < 32, qPrintable(*waiting));
        QCOMPARE(QStringList(waiting, shown.end()), countdownFrom(left, rate)
                                                        << QStringLiteral("0 of 1 cells measured"));
        QCOMPARE(f.status(), QStringLiteral("Stopped: 0 of 1 cells measured. The registers were "
                                            "written back as they were found."));
        QVERIFY(f.evm.registers() == before);
        QCOMPARE(f.window->isVisible(), !byClosing);

        converter::RegisterImage read{};
        QVERIFY(converter::readRegisters(f.link, f.prompts, read));
        QVERIFY(read == before);
        QVERIFY(f.prompts.messages.empty());
    }

    // Stop pressed while a cell's self calibration is waited out (3.2 s at
    // 2.5 SPS), by a timer that presses it once the link's clock has come
    // that far: the wait ends, that cell's data command is never sent (its
    // block of 35 results would take 14 s), the cells before it stay, the
    // registers are written back and the status says so.
    void stopDuringACalibrationSendsNoBlock_data() {
        QTest::addColumn<double>("stopAt");  // seconds after Start
        QTest::addColumn<int>("cells");
        QTest::newRow("first cell") << 1.0 << 0;
        QTest::newRow("second cell") << 18.5 << 1;  // the first takes 3.2 s and 14 s
    }
    void stopDuringACalibrationSendsNoBlock() {
        QFETCH(double, stopAt);
        QFETCH(int, cells);
        NoiseTableFixture f;
        f.window->show();
        const sim::Registers before = f.evm.registers();
        const auto start = f.clock.now();
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, f.window, [&] {
            if (f.clock.now() - start >= std::chrono::duration<double>(stopAt)) {
                timer.stop();
                f.press(QStringLiteral("Stop"));
            }
        });
        timer.start();
        f.run(test::sweepPlanOf({1, 64}, {2.5}, 32));

        QVERIFY(!timer.isActive());
        const auto sent = [&](link::Command command) {
            return std::count_if(
                f.evm.frames().begin(), f.evm.frames().end(),
                [command](const link::Frame& frame) { return frame[2] == std::uint8_t(command); });
        };
        QCOMPARE(sent(link::Command::SelfCal), cells + 1);
        QCOMPARE(sent(link::Command::ReadData), cells);
        QCOMPARE(f.status(), QStringLiteral("Stopped: %1 of 2 cells measured. The registers were "
                                            "written back as they were found.")
                                 .arg(cells));
        QVERIFY(f.evm.registers() == before);
        QVERIFY(f.prompts.messages.empty());
    }
};

}  // namespace

ORV_REGISTER_TEST(StopTest);
#include "test_stop.moc"
