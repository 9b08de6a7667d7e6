// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the EVM, scan and reset, the calibrations and the power commands
// against in-memory simulated EVMs.

#include <QJsonArray>
#include <chrono>

#include "cli_fixture.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::test;
using namespace orv::converter;
using namespace orv::link;

using Args = std::vector<std::string>;
Q_DECLARE_METATYPE(Args)

namespace {

sim::EvmConfig withFault(sim::FaultKind kind, std::optional<Command> command = std::nullopt) {
    sim::EvmConfig config;
    config.fault = {.kind = kind, .command = command};
    return config;
}

class DeviceCommandTest final : public QObject {
    Q_OBJECT
private slots:
    // Every port is tried and closed again; each EVM that answers the
    // handshake is reset, and one whose reset fails says so as the
    // detection does.
    void scanTriesEveryPort() {
        CliFixture cli;
        cli.bus.addEvm("ttyA", withFault(sim::FaultKind::FailingReset));
        cli.bus.addSilentPort("ttyMute");
        cli.systemPorts = {"ttyMute", "ttyGone", "ttyEVM", "ttyA"};
        cli.evm.setRegister(MUX, 0x23);

        const CliRun run = cli.run({"--json", "scan"});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.err, std::string("orvellin-cli: Reset EVM failed !\n"));
        const QJsonObject expected = QJsonDocument::fromJson(R"({"ports": [
            {"port": "ttyA", "opened": true, "problem": null, "answered": true, "reset": false,
             "vid": null, "pid": null, "serial": null},
            {"port": "ttyEVM", "opened": true, "problem": null, "answered": true, "reset": true,
             "vid": null, "pid": null, "serial": null},
            {"port": "ttyGone", "opened": false, "problem": "no such port", "answered": false,
             "reset": null, "vid": null, "pid": null, "serial": null},
            {"port": "ttyMute", "opened": true, "problem": null, "answered": false, "reset": null,
             "vid": null, "pid": null, "serial": null}],
            "evm_port": "ttyEVM"})")
                                         .object();
        QCOMPARE(run.json(), expected);
        QCOMPARE(cli.evm.frames(),
                 (std::vector<Frame>{frame(Command::Handshake), frame(Command::Reset)}));
        QCOMPARE(cli.evm.registerValue(MUX), std::uint8_t(0x01));
        for (const char* port : {"ttyA", "ttyEVM", "ttyMute"}) {
            QVERIFY(!cli.bus.isOpen(port));
        }
        const CliRun table = cli.run({"scan"});
        QVERIFY2(table.out.find("ttyEVM               VXR5307, reset\n") != std::string::npos,
                 table.out.c_str());
        QVERIFY(table.out.find("ttyGone              cannot open (no such port)\n") !=
                std::string::npos);
    }

    // The table still lists the ports; the exit code tells what was missing.
    void scanWithoutEvm_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("messages");
        QTest::newRow("silent") << int(sim::FaultKind::NoAnswer) << 3
                                << "orvellin-cli: Can't find VXR5307 !\norvellin-cli: Tried "
                                   "ttyEVM; with no board at hand, --simulate offers a simulated "
                                   "EVM.\n";
        // The EVM answered: its failing reset is the one cause told.
        QTest::newRow("failing reset")
            << int(sim::FaultKind::FailingReset) << 1 << "orvellin-cli: Reset EVM failed !\n";
    }
    void scanWithoutEvm() {
        QFETCH(int, fault);
        QFETCH(int, exitCode);
        QFETCH(QString, messages);
        CliFixture cli(withFault(sim::FaultKind(fault)));
        const CliRun run = cli.run({"--json", "scan"});
        QCOMPARE(run.code, exitCode);
        QCOMPARE(run.err, messages.toStdString());
        const QJsonObject json = run.json();
        QCOMPARE(json["ports"].toArray().size(), 1);
        QVERIFY(json["evm_port"].isNull());
        QCOMPARE(json["error"]["exit_code"].toInt(), exitCode);
        QCOMPARE(json["error"]["messages"].toArray().size(), messages.count('\n'));
    }

    // The detection: the first EVM that answers is reset to its power-on
    // registers.
    void resetRestoresPowerOn() {
        CliFixture cli;
        cli.evm.setRegister(ADCON, 0x26);
        const CliRun run = cli.run({"--json", "reset"});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.json()["port"].toString(), QStringLiteral("ttyEVM"));
        QCOMPARE(cli.evm.frames(),
                 (std::vector<Frame>{frame(Command::Handshake), frame(Command::Reset)}));
        QCOMPARE(cli.run({"--json", "regs"}).json()["registers"]["ADCON"].toString(),
                 QStringLiteral("20"));
    }

    // The reset's failure alone is told, not that no EVM was found.
    void resetThatFails() {
        CliFixture cli(withFault(sim::FaultKind::FailingReset));
        const CliRun run = cli.run({"--json", "reset"});
        QCOMPARE(run.code, 1);
        QCOMPARE(run.err, std::string("orvellin-cli: Reset EVM failed !\n"));
        QCOMPARE(run.json()["error"]["messages"].toArray(),
                 QJsonArray{"orvellin-cli: Reset EVM failed !"});
    }

    // Nothing answers the handshake: the detection's message, the ports
    // tried and 3, for every command that talks to the EVM.
    void noEvmFound_data() {
        QTest::addColumn<Args>("args");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<std::string>("tried");
        const std::pair<const char*, const char*> situations[] = {
            {"no ports", "No port to try"},
            {"silent port", "Tried ttyMute"},
            {"wrong handshake", "Tried ttyEVM"},
            {"another EVM type", "Tried ttyEVM"},
            {"port gone", "Tried ttyEVM (no such port)"}};
        for (const auto& [situation, tried] : situations) {
            QTest::addRow("regs, %s", situation) << Args{"regs"} << situation << std::string(tried);
        }
        for (const Args& args :
             {Args{"write", "MUX=23"}, Args{"set", "gain=2"}, Args{"calibrate", "self"},
              Args{"standby"}, Args{"wakeup"}, Args{"power-down"}, Args{"reset"}, Args{"collect"},
              Args{"analyze"}, Args{"profile", "save", "x.ini"}}) {
            std::string name;
            for (const std::string& arg : args) {
                name += (name.empty() ? "" : " ") + arg;
            }
            QTest::addRow("%s", name.c_str())
                << args << "no ports" << std::string("No port to try");
        }
    }
    void noEvmFound() {
        QFETCH(Args, args);
        QFETCH(QString, situation);
        QFETCH(std::string, tried);
        sim::EvmConfig config;
        if (situation == "wrong handshake") {
            config.fault.kind = sim::FaultKind::WrongHandshake;
        } else if (situation == "another EVM type") {
            config.type = 2;
        }
        CliFixture cli(config);
        if (situation == "no ports") {
            cli.systemPorts.clear();
        } else if (situation == "silent port") {
            cli.bus.addSilentPort("ttyMute");
            cli.systemPorts = {"ttyMute"};
        } else if (situation == "port gone") {
            cli.bus.unplug(CliFixture::kPort);
        }
        const CliRun run = cli.run(args);
        QCOMPARE(run.code, 3);
        QCOMPARE(run.err, "orvellin-cli: Can't find VXR5307 !\norvellin-cli: " + tried +
                              "; with no board at hand, --simulate offers a simulated EVM.\n");
        QVERIFY(run.out.empty());
        QVERIFY(cli.framesOf(Command::Reset).empty() || args[0] == "reset");
        QVERIFY(cli.framesOf(Command::WriteReg).empty());
    }

    // A named port answering, the system is not asked for its ports.
    void aNamedPortNeedsNoListing() {
        CliFixture cli;
        cli.systemPorts = {"ttyMute", CliFixture::kPort};
        QCOMPARE(cli.run({"--port", CliFixture::kPort, "regs"}).code, 0);
        QCOMPARE(cli.listings, 0);
    }

    // --simulate names its port as --port does: after the --port names, and
    // no other port is tried.
    void simulatedEvmTakesItsPlace() {
        CliFixture cli;
        const CliRun simulated = cli.run({"--simulate", "--json", "reset"});
        QCOMPARE(simulated.code, 0);
        QCOMPARE(simulated.json()["port"].toString(), QStringLiteral("SIM"));
        QVERIFY(cli.evm.frames().empty());

        const CliRun named = cli.run({"--simulate", "--port", "ttyEVM", "--json", "reset"});
        QCOMPARE(named.code, 0);
        QCOMPARE(named.json()["port"].toString(), QStringLiteral("ttyEVM"));
        QCOMPARE(cli.simulated->openCount("SIM"), 0);
        QCOMPARE(cli.simulatorsMade, 2);
    }

    // The simulated EVM is made as the line chooses it: in a board's time
    // unless --simulate-instant asks for virtual time, its noise from --seed
    // or else new; either option alone brings it, as --simulate does.
    void simulatedEvmIsMadeAsChosen_data() {
        QTest::addColumn<Args>("args");
        QTest::addColumn<bool>("instant");
        QTest::addColumn<qint64>("seed");  // -1: none
        QTest::newRow("--simulate") << Args{"--simulate"} << false << qint64(-1);
        QTest::newRow("instant") << Args{"--simulate-instant"} << true << qint64(-1);
        QTest::newRow("seed") << Args{"--seed", "4294967295"} << false << qint64(4294967295);
        QTest::newRow("both") << Args{"--seed=0", "--simulate-instant"} << true << qint64(0);
    }
    void simulatedEvmIsMadeAsChosen() {
        QFETCH(Args, args);
        QFETCH(bool, instant);
        QFETCH(qint64, seed);
        CliFixture cli;
        args.insert(args.end(), {"--json", "reset"});
        const CliRun run = cli.run(args);
        QCOMPARE(run.code, 0);
        QCOMPARE(run.json()["port"].toString(), QStringLiteral("SIM"));
        QVERIFY(cli.simulatorChoice);
        QCOMPARE(cli.simulatorChoice->instant, instant);
        QCOMPARE(cli.simulatorChoice->seed.has_value(), seed >= 0);
        if (seed >= 0) {
            QCOMPARE(qint64(*cli.simulatorChoice->seed), seed);
        }
    }

    // Each calibration sends its own frame, after reading DRATE for the
    // time to wait for it; each failure has the window's message, and the
    // self calibration's reply, which the window never examines, decides
    // the exit code.
    void calibrations_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const int none = int(sim::FaultKind::None);
        QTest::newRow("self") << "self" << 0x03 << none << 0 << "";
        QTest::newRow("self-offset") << "self-offset" << 0x04 << none << 0 << "";
        QTest::newRow("self-gain") << "self-gain" << 0x05 << none << 0 << "";
        QTest::newRow("system-offset") << "system-offset" << 0x06 << none << 0 << "";
        QTest::newRow("system-gain") << "system-gain" << 0x07 << none << 0 << "";
        const QString self = "orvellin-cli: Self calibration failed !\n";
        QTest::newRow("self, wrong check byte")
            << "self" << 0x03 << int(sim::FaultKind::WrongCheck) << 1 << self;
        QTest::newRow("self, wrong status")
            << "self" << 0x03 << int(sim::FaultKind::WrongStatus) << 1 << self;
        QTest::newRow("self, no answer")
            << "self" << 0x03 << int(sim::FaultKind::NoAnswer) << 1 << self;
        QTest::newRow("self-offset, wrong status")
            << "self-offset" << 0x04 << int(sim::FaultKind::WrongStatus) << 1
            << "orvellin-cli: Self offset calibration failed !\n";
        QTest::newRow("self-gain, no answer")
            << "self-gain" << 0x05 << int(sim::FaultKind::NoAnswer) << 1
            << "orvellin-cli: Self gain calibration failed !\n";
        QTest::newRow("system-offset, short reply")
            << "system-offset" << 0x06 << int(sim::FaultKind::ShortReply) << 1
            << "orvellin-cli: System offset calibration failed !\n";
        QTest::newRow("system-gain, wrong check byte")
            << "system-gain" << 0x07 << int(sim::FaultKind::WrongCheck) << 1
            << "orvellin-cli: System gain calibration failed !\n";
    }
    void calibrations() {
        QFETCH(QString, kind);
        QFETCH(int, code);
        QFETCH(int, fault);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        CliFixture cli(withFault(sim::FaultKind(fault), Command(code)));
        const CliRun run = cli.run({"--json", "calibrate", kind.toStdString()});
        QCOMPARE(run.code, exitCode);
        QCOMPARE(run.err, message.toStdString());
        QCOMPARE(cli.evm.frames(),
                 (std::vector<Frame>{frame(Command::Handshake), frame(Command::ReadReg, DRATE),
                                     frame(Command(code))}));
        if (exitCode == 0) {
            QCOMPARE(run.json()["calibration"].toString(), kind);
        }
    }

    // A calibration keeps the converter busy (8 conversions for the self
    // calibration, 4 for the others: 3.2 s and 1.6 s at 2.5 SPS), and a
    // block asked for meanwhile starts only after it: calibrate waits it
    // out at the data rate it reads, so that a collection run right after
    // it gets its first result within the read time-out, on a board that
    // holds or drops what comes while it streams.
    void aCollectionRightAfterACalibrationWorks_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("rate");
        QTest::addColumn<bool>("dropsInput");
        for (const double rate : {2.5, 10.0}) {
            QTest::addRow("self at %g SPS", rate) << "self" << rate << false;
            QTest::addRow("self at %g SPS, input dropped", rate) << "self" << rate << true;
            QTest::addRow("self-offset at %g SPS", rate) << "self-offset" << rate << false;
        }
    }
    void aCollectionRightAfterACalibrationWorks() {
        QFETCH(QString, kind);
        QFETCH(double, rate);
        QFETCH(bool, dropsInput);
        sim::EvmConfig config;
        config.powerOn[DRATE] = drateOf(rate).value_or(0);
        config.blockInput = dropsInput ? sim::BlockInput::Dropped : sim::BlockInput::Held;
        CliFixture cli(config);
        const auto start = cli.clock.now();
        QCOMPARE(cli.run({"calibrate", kind.toStdString()}).code, 0);
        const double busy = (kind == "self" ? 8.0 : 4.0) / rate;
        QVERIFY(cli.clock.now() - start >= std::chrono::duration<double>(busy));
        const CliRun collected = cli.run({"--json", "collect", "-n", "4"});
        QCOMPARE(collected.code, 0);
        QVERIFY2(collected.err.empty(), collected.err.c_str());
    }

    // The window is silent about a power command's wrong reply; the command
    // line says so itself.
    void powerCommands_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("exitCode");
        const int none = int(sim::FaultKind::None);
        QTest::newRow("standby") << "standby" << 0x08 << none << 0;
        QTest::newRow("wakeup") << "wakeup" << 0x0C << none << 0;
        QTest::newRow("power-down") << "power-down" << 0x09 << none << 0;
        QTest::newRow("standby, no answer")
            << "standby" << 0x08 << int(sim::FaultKind::NoAnswer) << 1;
        QTest::newRow("wakeup, wrong status")
            << "wakeup" << 0x0C << int(sim::FaultKind::WrongStatus) << 1;
        QTest::newRow("power-down, wrong check byte")
            << "power-down" << 0x09 << int(sim::FaultKind::WrongCheck) << 1;
    }
    void powerCommands() {
        QFETCH(QString, command);
        QFETCH(int, code);
        QFETCH(int, fault);
        QFETCH(int, exitCode);
        CliFixture cli(withFault(sim::FaultKind(fault), Command(code)));
        const CliRun run = cli.run({command.toStdString()});
        QCOMPARE(run.code, exitCode);
        QCOMPARE(cli.evm.frames(),
                 (std::vector<Frame>{frame(Command::Handshake), frame(Command(code))}));
        if (exitCode == 0) {
            QCOMPARE(run.out, command.toStdString() + " done on ttyEVM\n");
            QVERIFY(run.err.empty());
        } else {
            QCOMPARE(run.err,
                     "orvellin-cli: the EVM did not confirm " + command.toStdString() + "\n");
        }
    }
};

}  // namespace

ORV_REGISTER_TEST(DeviceCommandTest);
#include "test_device.moc"
