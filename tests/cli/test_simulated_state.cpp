// SPDX-License-Identifier: GPL-3.0-or-later
// --simulate's registers from one run to the next: kept as a board keeps
// them while powered, --simulate-fresh starting from the power-on values,
// a file not this program's read as nothing, and the folder they are kept in.

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <map>

#include "cli_fixture.h"
#include "commands/simulated_state.h"
#include "converter/registers.h"
#include "sim/registers.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::test;

using Args = std::vector<std::string>;
using Environment = std::map<std::string, std::string>;
Q_DECLARE_METATYPE(Environment)

namespace {

// The power-on registers as `regs --json` shows them.
QJsonObject powerOnJson() {
    QJsonObject registers;
    for (std::uint8_t a = 0; a < sim::kPowerOnRegisters.size(); ++a) {
        registers[converter::kRegisterNames[a]] =
            QString::asprintf("%02X", sim::kPowerOnRegisters[a]);
    }
    return registers;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What the fake environment of stateFolderFollowsTheEnvironment holds.
Environment fakeEnvironment;
const char* fakeVariable(const char* name) {
    const auto found = fakeEnvironment.find(name);
    return found == fakeEnvironment.end() ? nullptr : found->second.c_str();
}

class SimulatedStateTest final : public QObject {
    Q_OBJECT
private slots:
    // Every register a command can write, the calibration registers
    // included, reads back the same in the next run's new simulated EVM; the
    // file holds them as the captures write registers.
    void registersStayFromOneRunToTheNext() {
        QTemporaryDir folder;
        CliFixture cli;
        cli.simulatorFolder = folder.path().toStdString();
        const CliRun written =
            cli.run({"--simulate", "--json", "write", "STATUS=36", "MUX=23", "ADCON=03", "DRATE=82",
                     "IO=5A", "OFC0=56", "OFC1=34", "OFC2=12", "FSC0=9A", "FSC1=BC", "FSC2=4D"});
        QCOMPARE(written.code, 0);
        const CliRun read = cli.run({"--simulate", "--json", "regs"});
        QCOMPARE(read.code, 0);
        QVERIFY2(read.err.empty(), read.err.c_str());
        QCOMPARE(cli.simulatorsMade, 2);
        QCOMPARE(read.json()["registers"].toObject(), written.json()["registers"].toObject());
        QCOMPARE(read.json()["fields"]["gain"].toInt(), 8);
        QCOMPARE(read.json()["fields"]["offset"].toString(), QStringLiteral("123456"));
        QCOMPARE(readAll(folder.filePath("simulated-evm")),
                 QByteArray("orvellin simulated EVM registers\n"
                            "36 23 03 82 5A 56 34 12 9A BC 4D\n"));
        QVERIFY(cli.evm.frames().empty());  // the system's port never opened
    }

    // The command line's own words: set then regs.
    void setThenRegsShowsTheGainSet() {
        QTemporaryDir folder;
        CliFixture cli;
        cli.simulatorFolder = folder.path().toStdString();
        QCOMPARE(cli.run({"--simulate", "set", "gain=8"}).code, 0);
        const CliRun read = cli.run({"--simulate", "--json", "regs"});
        QCOMPARE(read.json()["fields"]["gain"].toInt(), 8);
    }

    // --simulate-fresh starts from the power-on values whatever was kept,
    // and keeps what it leaves as --simulate does; without a folder (the
    // Python module's way) every run is fresh.
    void freshStartsFromPowerOnAndKeepsThat() {
        QTemporaryDir folder;
        CliFixture cli;
        cli.simulatorFolder = folder.path().toStdString();
        QCOMPARE(cli.run({"--simulate", "set", "gain=8"}).code, 0);
        const CliRun fresh = cli.run({"--simulate-fresh", "--json", "regs"});
        QCOMPARE(fresh.code, 0);
        QCOMPARE(fresh.json()["registers"].toObject(), powerOnJson());
        QCOMPARE(cli.run({"--simulate", "--json", "regs"}).json()["registers"].toObject(),
                 powerOnJson());
        QCOMPARE(cli.run({"--simulate-fresh", "set", "rate=100"}).code, 0);
        QCOMPARE(cli.run({"--simulate", "--json", "regs"}).json()["fields"]["rate_sps"].toDouble(),
                 100.0);

        CliFixture nowhere;
        QCOMPARE(nowhere.run({"--simulate", "set", "gain=8"}).code, 0);
        QCOMPARE(nowhere.run({"--simulate", "--json", "regs"}).json()["registers"].toObject(),
                 powerOnJson());
    }

    // A file this program did not write, or one cut short, is no state: the
    // power-on values, one note naming the file, and the file replaced by
    // the run's registers.
    void brokenStateStartsFromPowerOn_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("registers without the first line")
            << QByteArray("30 01 20 F0 E1 00 00 00 3E 5A 45\n");
        QTest::newRow("first line alone") << QByteArray("orvellin simulated EVM registers\n");
        QTest::newRow("ten registers")
            << QByteArray("orvellin simulated EVM registers\n30 01 20 F0 E1 00 00 00 3E 5A\n");
        QTest::newRow("twelve registers") << QByteArray(
            "orvellin simulated EVM registers\n30 01 20 F0 E1 00 00 00 3E 5A 45 00\n");
        QTest::newRow("not hexadecimal")
            << QByteArray("orvellin simulated EVM registers\n30 01 2G F0 E1 00 00 00 3E 5A 45\n");
        QTest::newRow("no last new line")
            << QByteArray("orvellin simulated EVM registers\n30 01 20 F0 E1 00 00 00 3E 5A 45");
        QTest::newRow("a line more") << QByteArray(
            "orvellin simulated EVM registers\n30 01 20 F0 E1 00 00 00 3E 5A 45\nmore\n");
        QTest::newRow("binary") << QByteArray("\x00\xff\x55\x01\n\n", 6);
        QTest::newRow("larger than any state") << QByteArray(100000, 'x');
    }
    void brokenStateStartsFromPowerOn() {
        QFETCH(QByteArray, content);
        QTemporaryDir folder;
        const QString path = folder.filePath("simulated-evm");
        QVERIFY(writeAll(path, content));
        CliFixture cli;
        cli.simulatorFolder = folder.path().toStdString();
        const CliRun run = cli.run({"--simulate", "--json", "set", "gain=4"});
        QCOMPARE(run.code, 0);
        // One line naming the file: what it lacks, or why it cannot be read.
        QVERIFY2(run.err.starts_with(
                     "orvellin-cli: the simulated EVM starts from its power-on registers: "),
                 run.err.c_str());
        QVERIFY2(run.errSays('"' + path.toStdString() + "\""), run.err.c_str());
        QCOMPARE(std::count(run.err.begin(), run.err.end(), '\n'), 1);
        QJsonObject expected = powerOnJson();
        expected["ADCON"] = QStringLiteral("22");
        QCOMPARE(run.json()["registers"].toObject(), expected);
        QCOMPARE(readAll(path), QByteArray("orvellin simulated EVM registers\n"
                                           "30 01 22 F0 E1 00 00 00 3E 5A 45\n"));
    }

    // A folder that takes no file costs a note at the start and one at the
    // end, never the command.
    void unwritableFolderCostsNotesOnly() {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("simulated-evm")));
        CliFixture cli;
        cli.simulatorFolder = folder.path().toStdString();
        const CliRun run = cli.run({"--simulate", "--json", "set", "gain=4"});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.json()["fields"]["gain"].toInt(), 4);
        const std::string named = "\"" + cli.simulatorFolder + "/simulated-evm\": ";
        const std::size_t firstEnd = run.err.find('\n');
        QVERIFY2(std::count(run.err.begin(), run.err.end(), '\n') == 2, run.err.c_str());
        QVERIFY(run.err.substr(0, firstEnd).find(named) != std::string::npos);
        QVERIFY(run.err.substr(firstEnd).find(named) != std::string::npos);
        QVERIFY(QFileInfo(folder.filePath("simulated-evm")).isDir());
    }

    // Nothing is read or written by a run that never made the simulated EVM.
    void aRunWithoutTheSimulatedEvmKeepsNothing() {
        QTemporaryDir folder;
        CliFixture cli;
        cli.simulatorFolder = folder.path().toStdString();
        QCOMPARE(cli.run({"--simulate", "set", "gain=7"}).code, 2);
        QCOMPARE(cli.run({"--simulate", "analyze", folder.filePath("none.bin").toStdString()}).code,
                 4);
        QCOMPARE(cli.simulatorsMade, 0);
        QVERIFY(QDir(folder.path()).isEmpty());
    }

    // The runtime folder, which the system empties at logout as a board
    // forgets at power-off; else the cache folder; a relative path is no
    // folder.
    void stateFolderFollowsTheEnvironment_data() {
        QTest::addColumn<Environment>("environment");
        QTest::addColumn<QString>("folder");
        const Environment all{{"XDG_RUNTIME_DIR", "/run/user/1000"},
                              {"XDG_CACHE_HOME", "/var/cache/u"},
                              {"HOME", "/home/u"}};
        QTest::newRow("runtime") << all << "/run/user/1000/orvellin";
        Environment relativeRuntime = all;
        relativeRuntime["XDG_RUNTIME_DIR"] = "run";
        QTest::newRow("relative runtime: cache") << relativeRuntime << "/var/cache/u/orvellin";
        Environment emptyRuntime = all;
        emptyRuntime["XDG_RUNTIME_DIR"] = "";
        QTest::newRow("empty runtime: cache") << emptyRuntime << "/var/cache/u/orvellin";
        QTest::newRow("no runtime: cache")
            << Environment{{"XDG_CACHE_HOME", "/var/cache/u"}, {"HOME", "/home/u"}}
            << "/var/cache/u/orvellin";
        QTest::newRow("home's cache")
            << Environment{{"HOME", "/home/u"}} << "/home/u/.cache/orvellin";
        QTest::newRow("relative cache: home's")
            << Environment{{"XDG_CACHE_HOME", "cache"}, {"HOME", "/home/u"}}
            << "/home/u/.cache/orvellin";
        QTest::newRow("nothing") << Environment{{"HOME", "home"}} << "";
    }
    void stateFolderFollowsTheEnvironment() {
        QFETCH(Environment, environment);
        QFETCH(QString, folder);
        fakeEnvironment = environment;
        QCOMPARE(QString::fromStdString(cli::simulatorStateFolder(fakeVariable)), folder);
        QCOMPARE(QString::fromStdString(cli::simulatorStateFile(folder.toStdString())),
                 folder + "/simulated-evm");
    }
};

}  // namespace

ORV_REGISTER_TEST(SimulatedStateTest);
#include "test_simulated_state.moc"
