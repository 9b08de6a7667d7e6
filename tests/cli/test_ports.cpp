// SPDX-License-Identifier: GPL-3.0-or-later
// The ports the command line tries: only the named ones when any is named,
// each refused with its cause; else, in order, the one that answered last
// time, the USB adapters, the others; --usb's choice of adapter, and scan's
// report of each port's identity.

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include "cli_fixture.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::test;

using Args = std::vector<std::string>;
Q_DECLARE_METATYPE(Args)

namespace {

sim::EvmConfig silent() {
    sim::EvmConfig config;
    config.fault = {.kind = sim::FaultKind::NoAnswer};
    return config;
}

std::string readText(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(none)");
}

void writeText(const std::string& path, const std::string& text) {
    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.data(), qint64(text.size()));
}

// The ports in the order the command line must try them when none is
// named, each group's names chosen so that plain name order would differ:
// the remembered one, two USB adapters, two plain ports (the fixture's own
// among them).
const Args kOrder = {"ttyZ9", "ttyX1", "ttyX2", "ttyA0", "ttyEVM"};

class PortOrderTest final : public QObject {
    Q_OBJECT
private slots:
    // The EVM sits behind one port (or none); every port before it in the
    // order is tried once, none after it. The port that answered is
    // remembered for the next run.
    void triesPortsInOrder_data() {
        QTest::addColumn<Args>("args");
        QTest::addColumn<std::string>("evmPort");
        QTest::addColumn<int>("tried");     // how many of kOrder are opened
        QTest::addColumn<Args>("skipped");  // of those, not opened (--usb)
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<std::string>("message");
        const Args none;
        QTest::newRow("remembered")
            << none << std::string("ttyZ9") << 1 << none << 0 << std::string();
        QTest::newRow("USB, the second")
            << none << std::string("ttyX2") << 3 << none << 0 << std::string();
        QTest::newRow("plain, the last")
            << none << std::string("ttyEVM") << 5 << none << 0 << std::string();
        QTest::newRow("none: each tried once")
            << none << std::string() << 5 << none << 3
            << std::string(
                   "Can't find VXR5307 !\norvellin-cli: Tried ttyZ9, ttyX1, ttyX2, ttyA0 "
                   "and ttyEVM; with no board at hand");
        QTest::newRow("--usb") << Args{"--usb", "0451:bc01"} << std::string("ttyX2") << 3
                               << Args{"ttyZ9", "ttyX1"} << 0 << std::string();
        QTest::newRow("--usb with the serial number")
            << Args{"--usb", "0451:BC01:A1"} << std::string("ttyX2") << 3 << Args{"ttyZ9", "ttyX1"}
            << 0 << std::string();
        QTest::newRow("--usb of no listed port")
            << Args{"--usb", "0451:BC01:B2"} << std::string("ttyX2") << 5
            << Args{"ttyZ9", "ttyX1", "ttyX2", "ttyA0", "ttyEVM"} << 3
            << std::string("no port the system lists has the USB identity 0451:BC01:B2");
    }
    void triesPortsInOrder() {
        QFETCH(Args, args);
        QFETCH(std::string, evmPort);
        QFETCH(int, tried);
        QFETCH(Args, skipped);
        QFETCH(int, exitCode);
        QFETCH(std::string, message);
        CliFixture cli(evmPort == "ttyEVM" ? sim::EvmConfig{} : silent());
        for (const std::string& port : kOrder) {
            if (port == CliFixture::kPort) {
                continue;  // the fixture's own, silent unless the EVM is there
            }
            if (port == evmPort) {
                cli.bus.addEvm(port);
            } else {
                cli.bus.addSilentPort(port);
            }
        }
        cli.bus.setUsbIdentity("ttyX1", 0x0403, 0x6001);
        cli.bus.setUsbIdentity("ttyX2", 0x0451, 0xBC01, "A1");
        cli.lister = cli.bus.lister();
        QTemporaryDir home;
        cli.configFolder = pathIn(home, "orvellin");
        QVERIFY(QDir().mkpath(QString::fromStdString(cli.configFolder)));
        writeText(cli.configFolder + "/last-port", "ttyZ9\n");

        args.push_back("regs");
        const CliRun run = cli.run(args);
        QCOMPARE(run.code, exitCode);
        QVERIFY2(message.empty() || run.errSays(message), run.err.c_str());
        for (std::size_t i = 0; i < kOrder.size(); ++i) {
            const bool skip = std::find(skipped.begin(), skipped.end(), kOrder[i]) != skipped.end();
            const int opened = int(i) < tried && !skip ? 1 : 0;
            QVERIFY2(cli.bus.openCount(kOrder[i]) == opened, kOrder[i].c_str());
        }
        QCOMPARE(readText(cli.configFolder + "/last-port"),
                 (exitCode == 0 ? evmPort : std::string("ttyZ9")) + "\n");
    }

    // A port named is the only one used, whatever answered last time or
    // the system lists: one that is missing, held or silent ends the run
    // with its cause and sends nothing anywhere else; an empty name is
    // refused before anything is opened. With two named, the second is used
    // when the first cannot be.
    void onlyNamedPortsAreUsed_data() {
        QTest::addColumn<Args>("ports");
        QTest::addColumn<std::string>("command");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<std::string>("err");
        const std::string none = "orvellin-cli: Can't find VXR5307 !\norvellin-cli: ";
        const std::string simulate =
            "; with no board at hand, --simulate offers a simulated EVM.\n";
        const std::string regs = "regs";
        QTest::newRow("silent") << Args{"ttyMute"} << regs << 3
                                << none + "Tried ttyMute" + simulate;
        QTest::newRow("missing")
            << Args{"ttyGone"} << regs << 3
            << std::string("orvellin-cli: Cannot use the port \"ttyGone\": no such port.\n");
        QTest::newRow("held by another")
            << Args{"ttyHeld"} << regs << 3
            << std::string(
                   "orvellin-cli: Cannot use the port \"ttyHeld\": in use by another device.\n");
        QTest::newRow("two, neither answering")
            << Args{"ttyGone", "ttyMute"} << regs << 3
            << none + "Tried ttyGone (no such port) and ttyMute" + simulate;
        QTest::newRow("two, the second answering")
            << Args{"ttyGone", "ttyAnswers"} << regs << 0 << std::string();
        QTest::newRow("scan, the named ones alone")
            << Args{"ttyMute", "ttyAnswers"} << std::string("scan") << 0 << std::string();
        QTest::newRow("reset, silent")
            << Args{"ttyMute"} << std::string("reset") << 3 << none + "Tried ttyMute" + simulate;
        QTest::newRow("empty") << Args{""} << regs << 2
                               << std::string(
                                      "orvellin-cli: bad --port '' (a port's name: "
                                      "ttyUSB0, /dev/ttyACM0, COM3)\n");
    }
    void onlyNamedPortsAreUsed() {
        QFETCH(Args, ports);
        QFETCH(std::string, command);
        QFETCH(int, exitCode);
        QFETCH(std::string, err);
        CliFixture cli;
        cli.bus.addSilentPort("ttyMute");
        sim::EvmModel& held = cli.bus.addEvm("ttyHeld");
        sim::EvmModel& answers = cli.bus.addEvm("ttyAnswers");
        const std::unique_ptr<link::SerialDevice> holder = cli.bus.factory()();
        QVERIFY(holder->open("ttyHeld"));
        cli.systemPorts = {"ttyMute", CliFixture::kPort};
        QTemporaryDir home;
        cli.configFolder = pathIn(home, "orvellin");
        QVERIFY(QDir().mkpath(QString::fromStdString(cli.configFolder)));
        writeText(cli.configFolder + "/last-port", std::string(CliFixture::kPort) + "\n");

        Args args;
        for (const std::string& port : ports) {
            args.insert(args.end(), {"--port", port});
        }
        args.push_back(command);
        const CliRun run = cli.run(args);
        QCOMPARE(run.code, exitCode);
        QCOMPARE(run.err, err);
        QVERIFY(cli.evm.frames().empty());  // the port that answered last time
        QVERIFY(held.frames().empty());
        QCOMPARE(answers.frames().empty(), exitCode != 0);
        QCOMPARE(cli.listings, command == "scan" ? 1 : 0);  // scan lists their identities
    }

    // A pseudo-terminal is never kept as the port to try first, and one an
    // earlier version kept is not tried: by now it may be someone's shell.
    void aPseudoTerminalIsNeverRemembered() {
        CliFixture cli;
        sim::EvmModel& terminal = cli.bus.addEvm("pts/7");
        QTemporaryDir home;
        cli.configFolder = pathIn(home, "orvellin");
        QVERIFY(QDir().mkpath(QString::fromStdString(cli.configFolder)));
        for (const char* kept : {"pts/7", "/dev/pts/7"}) {
            writeText(cli.configFolder + "/last-port", std::string(kept) + "\n");
            cli.evm.clearFrames();
            QCOMPARE(cli.run({"regs"}).code, 0);
            QVERIFY(!cli.evm.frames().empty());
            QVERIFY(terminal.frames().empty());
        }
        QCOMPARE(readText(cli.configFolder + "/last-port"), std::string("ttyEVM\n"));
        QCOMPARE(cli.run({"--port", "pts/7", "regs"}).code, 0);
        QCOMPARE(readText(cli.configFolder + "/last-port"), std::string("ttyEVM\n"));
    }

    // A run remembers where the EVM answered, and the next run tries that
    // port before any other; a folder that cannot take the file costs a note
    // and nothing else.
    void rememberedPortLeadsTheNextRun_data() {
        QTest::addColumn<bool>("usable");
        QTest::newRow("folder made when missing") << true;
        QTest::newRow("a file in the folder's place") << false;
    }
    void rememberedPortLeadsTheNextRun() {
        QFETCH(bool, usable);
        CliFixture cli;
        cli.bus.addSilentPort("ttyA0");
        cli.bus.addSilentPort("ttyB1");
        cli.systemPorts = {"ttyA0", "ttyB1", CliFixture::kPort};
        QTemporaryDir home;
        cli.configFolder = pathIn(home, "config/orvellin");
        if (!usable) {
            QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("config"))));
            writeText(cli.configFolder, "not a folder");
        }
        for (int runs = 1; runs <= 2; ++runs) {
            const CliRun run = cli.run({"regs"});
            QCOMPARE(run.code, 0);
            QCOMPARE(run.errSays("Cannot write"), !usable);
            const int silentOpens = usable ? 1 : runs;
            QCOMPARE(cli.bus.openCount("ttyA0"), silentOpens);
            QCOMPARE(cli.bus.openCount("ttyB1"), silentOpens);
        }
        if (usable) {
            QCOMPARE(readText(cli.configFolder + "/last-port"), std::string("ttyEVM\n"));
        }
    }

    // A malformed --usb is refused before anything is opened.
    void usbRefused_data() {
        QTest::addColumn<std::string>("value");
        for (const char* value : {"0451", "0451:", ":BC01", "12345:BC01", "0451:BC01:", "0x51:BC01",
                                  "045G:BC01", "0451-BC01"}) {
            QTest::newRow(value) << std::string(value);
        }
    }
    void usbRefused() {
        QFETCH(std::string, value);
        CliFixture cli;
        const CliRun run = cli.run({"--usb", value, "regs"});
        QCOMPARE(run.code, 2);
        QVERIFY2(run.errSays("bad --usb '" + value + "' (VID:PID or VID:PID:SERIAL"),
                 run.err.c_str());
        QVERIFY(cli.touchedNothing());
    }

    // scan shows each port's identity as --usb takes it: in the table a
    // column of its own, in JSON hexadecimal ids and the serial number,
    // null where the port has none.
    void scanShowsIdentities() {
        CliFixture cli;
        cli.bus.addSilentPort("ttyP0");
        cli.bus.addSilentPort("ttyU1");
        cli.bus.setUsbIdentity(CliFixture::kPort, 0x0451, 0xBC01, "A1");
        cli.bus.setUsbIdentity("ttyU1", 0x0403, 0x6001);
        cli.lister = cli.bus.lister();

        const QJsonArray ports = cli.run({"--json", "scan"}).json()["ports"].toArray();
        QCOMPARE(ports.size(), 3);
        const QJsonObject expected = QJsonDocument::fromJson(R"({
            "ttyEVM": {"vid": "0451", "pid": "BC01", "serial": "A1"},
            "ttyU1": {"vid": "0403", "pid": "6001", "serial": null},
            "ttyP0": {"vid": null, "pid": null, "serial": null}})")
                                         .object();
        for (const QJsonValue& port : ports) {
            const QJsonObject entry = port.toObject();
            const QJsonObject identity = expected[entry["port"].toString()].toObject();
            for (const char* key : {"vid", "pid", "serial"}) {
                QCOMPARE(entry[key], identity[key]);
            }
        }

        const std::string table = cli.run({"scan"}).out;
        for (const char* line : {"Port                 EVM                     USB\n",
                                 "ttyEVM               VXR5307, reset          0451:BC01:A1\n",
                                 "ttyU1                no answer               0403:6001\n",
                                 "ttyP0                no answer\n"}) {
            QVERIFY2(table.find(line) != std::string::npos, table.c_str());
        }
    }
};

}  // namespace

ORV_REGISTER_TEST(PortOrderTest);
#include "test_ports.moc"
