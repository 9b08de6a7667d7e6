// SPDX-License-Identifier: GPL-3.0-or-later
// A run that finds the board still sending the block an earlier run asked
// for (and was killed in): it waits until the port is quiet, --busy-wait
// at the most, and then says the board is busy rather than absent.

#include <QJsonArray>
#include <QStringList>
#include <array>
#include <chrono>

#include "cli_fixture.h"
#include "commands/session.h"
#include "converter/registers.h"
#include "link/busy_board.h"
#include "link/commands.h"
#include "link/detect.h"
#include "recording_prompts.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

using Args = std::vector<std::string>;
Q_DECLARE_METATYPE(Args)
Q_DECLARE_METATYPE(orv::sim::BlockInput)

namespace {

const std::string kPrefix = "orvellin-cli: ";

sim::EvmConfig boardAt(double rate, sim::BlockInput input) {
    sim::Registers registers = sim::kPowerOnRegisters;
    registers[converter::MUX] = 0x23;
    registers[converter::DRATE] = *converter::drateOf(rate);
    return {.powerOn = registers, .blockInput = input};
}

// The earlier run: it found the board, asked for `count` results, took the
// first and was gone.
void startBlock(CliFixture& cli, int count) {
    link::Link earlier({CliFixture::kPort}, cli.bus.factory(), cli.clock);
    RecordingPrompts prompts;
    QCOMPARE(link::FindEvm(earlier, prompts, 1), 1);
    earlier.SendFrame(link::ReadDataFrame(1, count), link::kCommandWaitMs);
    std::array<std::uint8_t, 4> item{};
    QCOMPARE(earlier.ReceiveBytes(item), link::link_status::kSuccess);
}

class BusyTest final : public QObject {
    Q_OBJECT
private slots:
    // The run says once that it waits, and goes on once the block is out:
    // regs reads the registers the board holds.
    void waitsOutAnEarlierBlock_data() {
        QTest::addColumn<Args>("args");
        QTest::addColumn<sim::BlockInput>("input");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("count");
        QTest::newRow("regs, held, 10 SPS")
            << Args{"--json", "regs"} << sim::BlockInput::Held << 10.0 << 50;
        QTest::newRow("regs, dropped, 1000 SPS")
            << Args{"--json", "regs"} << sim::BlockInput::Dropped << 1000.0 << 3000;
        QTest::newRow("reset, dropped, 10 SPS")
            << Args{"reset"} << sim::BlockInput::Dropped << 10.0 << 50;
        QTest::newRow("scan, held, 1000 SPS")
            << Args{"scan"} << sim::BlockInput::Held << 1000.0 << 3000;
    }
    void waitsOutAnEarlierBlock() {
        QFETCH(Args, args);
        QFETCH(sim::BlockInput, input);
        QFETCH(double, rate);
        QFETCH(int, count);
        CliFixture cli(boardAt(rate, input));
        startBlock(cli, count);
        const auto started = cli.clock.now();
        const CliRun run = cli.run(args);
        QCOMPARE(run.code, 0);
        QCOMPARE(run.err, kPrefix + link::stillSendingText(60s) + "\n");
        QVERIFY(cli.clock.now() - started >= std::chrono::duration<double>((count - 1) / rate));
        if (args.back() == "regs") {
            const QJsonObject registers = run.json()["registers"].toObject();
            for (std::size_t address = 0; address < converter::kRegisterNames.size(); ++address) {
                QCOMPARE(registers[QString::fromLatin1(converter::kRegisterNames[address])]
                             .toString()
                             .toUInt(nullptr, 16),
                         uint(cli.evm.registerValue(std::uint8_t(address))));
            }
        }
    }

    // A block longer than --busy-wait: exit 1, the board busy and how to
    // end it, never "Can't find"; also in the JSON error document.
    void pastBusyWaitTheBoardIsBusy_data() {
        QTest::addColumn<Args>("args");
        QTest::addColumn<sim::BlockInput>("input");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("count");
        QTest::newRow("regs, held, 10 SPS") << Args{"regs"} << sim::BlockInput::Held << 10.0 << 100;
        QTest::newRow("regs on the named port, dropped, 10 SPS")
            << Args{"--port", CliFixture::kPort, "regs"} << sim::BlockInput::Dropped << 10.0 << 100;
        QTest::newRow("collect, dropped, 1000 SPS")
            << Args{"collect"} << sim::BlockInput::Dropped << 1000.0 << 10000;
        QTest::newRow("reset, held, 1000 SPS")
            << Args{"reset"} << sim::BlockInput::Held << 1000.0 << 10000;
        QTest::newRow("scan, dropped, 10 SPS")
            << Args{"scan"} << sim::BlockInput::Dropped << 10.0 << 100;
    }
    void pastBusyWaitTheBoardIsBusy() {
        QFETCH(Args, args);
        QFETCH(sim::BlockInput, input);
        QFETCH(double, rate);
        QFETCH(int, count);
        CliFixture cli(boardAt(rate, input));
        startBlock(cli, count);
        const auto started = cli.clock.now();
        args.insert(args.begin(), {"--json", "--busy-wait", "2.5"});
        const CliRun run = cli.run(args);
        QCOMPARE(run.code, 1);
        const std::string waiting = link::stillSendingText(2500ms);
        const std::string busy = link::busyBoardText();
        QCOMPARE(run.err, kPrefix + waiting + "\n" + kPrefix + busy + "\n");
        const QJsonObject error = run.json()["error"].toObject();
        QCOMPARE(error["exit_code"].toInt(), 1);
        QCOMPARE(error["messages"].toArray().toVariantList(),
                 (QVariantList{QString::fromStdString(kPrefix + waiting),
                               QString::fromStdString(kPrefix + busy)}));
        const auto took = cli.clock.now() - started;
        QVERIFY(took >= 2500ms && took < 3500ms);
    }

    // Ctrl-C while the board's block is waited on ends the run at once, exit
    // 130, with nothing sent after the first handshake: no reset, no read;
    // with --json, its document says so too.
    void ctrlCEndsTheWait_data() {
        QTest::addColumn<Args>("args");
        QTest::newRow("regs") << Args{"regs"};
        QTest::newRow("reset on the named port") << Args{"--port", CliFixture::kPort, "reset"};
        QTest::newRow("scan") << Args{"scan"};
    }
    void ctrlCEndsTheWait() {
        QFETCH(Args, args);
        CliFixture cli(boardAt(10.0, sim::BlockInput::Held));
        startBlock(cli, 300);
        cli.evm.clearFrames();
        const auto pressed = cli.clock.now() + 3s;
        cli.stopRequested = [&] { return cli.clock.now() >= pressed; };
        args.insert(args.begin(), "--json");
        const CliRun run = cli.run(args);
        QCOMPARE(run.code, 130);
        QCOMPARE(run.err, kPrefix + link::stillSendingText(60s) + "\n" + kPrefix +
                              cli::kStoppedWaitingText + "\n");
        QCOMPARE(run.json()["error"]["exit_code"].toInt(), 130);
        QCOMPARE(cli.evm.frames(), std::vector<link::Frame>{frame(link::Command::Handshake)});
        QVERIFY(cli.clock.now() - pressed < 500ms);
    }
};

}  // namespace

ORV_REGISTER_TEST(BusyTest);
#include "test_busy.moc"
