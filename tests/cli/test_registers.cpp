// SPDX-License-Identifier: GPL-3.0-or-later
// regs, write, set and the profiles against the in-memory simulated EVM:
// the frames sent, the registers and fields shown, the failures.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <cerrno>
#include <optional>
#include <system_error>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "cli_fixture.h"
#include "file_size_limit.h"
#include "folder_state.h"
#include "profile/profile.h"
#include "profile/profile_file.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::test;
using namespace orv::converter;
using namespace orv::link;
using namespace orv::profile;

using Args = std::vector<std::string>;
using Writes = std::vector<std::pair<int, int>>;  // address, value
// QTest::addColumn and QFETCH take only types Qt's meta-type system knows, so these two vector
// aliases must be declared before the data functions use them as columns.
Q_DECLARE_METATYPE(Args)
Q_DECLARE_METATYPE(Writes)

namespace {

// Every field off its power-on value: STATUS with auto-calibration and the
// buffer on, AIN3 against AINCOM, clkin/2, 2 uA, gain 32, 2.5 SPS, mixed
// pins, and calibration values whose byte order shows.
constexpr sim::Registers kPreset = {0x36, 0x38, 0x55, 0x03, 0x5A, 0x56,
                                    0x34, 0x12, 0x9A, 0xBC, 0x4D};

// The simulated EVM starts with kPreset in its registers, so regs can show every non-default field
// without any write first.
sim::EvmConfig presetConfig() {
    sim::EvmConfig config;
    config.powerOn = kPreset;
    return config;
}

// QJsonDocument::fromJson gives a null document for text it cannot parse, so a malformed literal
// here turns into an empty object and the comparison fails instead of crashing.
QJsonObject parsed(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// One ReadReg per address from 0 to 10, ascending: the frames each command sends to read all
// eleven registers.
std::vector<Frame> readsOfAll() {
    std::vector<Frame> frames;
    for (std::uint8_t a = 0; a < 11; ++a) {
        frames.push_back(frame(Command::ReadReg, a));
    }
    return frames;
}

// Each test makes its own CliFixture, runs the command line against the simulated EVM in it, then
// checks the exit code, stdout, stderr or JSON, and the frames the EVM received.
class RegisterCommandTest final : public QObject {
    Q_OBJECT
private slots:
    // The handshake alone finds the EVM: no reset, so the registers shown
    // are those the converter holds.
    void regsShowsRegistersAndFields() {
        CliFixture cli(presetConfig());
        const CliRun run = cli.run({"--json", "regs"});
        QCOMPARE(run.code, 0);
        QVERIFY(run.err.empty());
        // Keys are the register names and values are two uppercase hexadecimal digits, matching
        // kPreset byte for byte.
        QCOMPARE(run.json()["registers"].toObject(),
                 parsed(R"({"STATUS": "36", "MUX": "38", "ADCON": "55", "DRATE": "03",
                            "IO": "5A", "OFC0": "56", "OFC1": "34", "OFC2": "12",
                            "FSC0": "9A", "FSC1": "BC", "FSC2": "4D"})"));
        // The multi-byte fields are printed high byte first: OFC2, OFC1, OFC0 = 12, 34, 56 give
        // "123456", and FSC2, FSC1, FSC0 = 4D, BC, 9A give "4DBC9A". STATUS 0x36 gives id 3 from
        // its top four bits.
        QCOMPARE(run.json()["fields"].toObject(), parsed(R"({
            "mux": "AIN3,AINCOM", "gain": 32, "rate_sps": 2.5, "buffer": "on",
            "clock-out": "clkin/2", "sensor": "2", "id": 3, "order": "msb-first",
            "auto-calibration": "on", "drdy": "low",
            "io": {"D3": {"direction": "output", "level": "high"},
                   "D2": {"direction": "input", "level": "low"},
                   "D1": {"direction": "output", "level": "high"},
                   "D0": {"direction": "input", "level": "low"}},
            "offset": "123456", "full-scale": "4DBC9A"})"));
        // QJsonObject::keys is sorted, so this checks the output has exactly these two keys and no
        // others.
        QCOMPARE(run.json().keys(), (QStringList{"fields", "registers"}));

        std::vector<Frame> expected{frame(Command::Handshake)};
        const auto reads = readsOfAll();
        expected.insert(expected.end(), reads.begin(), reads.end());
        // Only the handshake and the eleven reads reach the EVM: regs sends no reset and no write.
        QCOMPARE(cli.evm.frames(), expected);
    }

    void regsTableReadsLikeTheJson() {
        CliFixture cli(presetConfig());
        const CliRun run = cli.run({"regs"});
        QCOMPARE(run.code, 0);
        // Each expected table row is wrapped in new lines so that only a whole line matches. The
        // FSC2 row shows its address, 0A (10), between the name and the value.
        for (const char* line : {"\nFSC2      0A       4D\n", "\nmux               AIN3,AINCOM\n",
                                 "\nrate              2.5 SPS\n", "\nsensor            2 uA\n",
                                 "\noffset            123456\n"}) {
            QVERIFY2(run.out.find(line) != std::string::npos, run.out.c_str());
        }
    }

    // A DRATE code outside the data-rate list has no rate.
    void unknownDataRateIsNull() {
        CliFixture cli;
        // 0x00 is not in the data-rate list, so rate_sps must come out as JSON null, not 0.
        cli.evm.setRegister(DRATE, 0x00);
        const CliRun run = cli.run({"--json", "regs"});
        QCOMPARE(run.code, 0);
        QVERIFY(run.json()["fields"]["rate_sps"].isNull());
        // The table prints the raw code in place of a rate.
        QVERIFY(cli.run({"regs"}).out.find("unknown (DRATE 00)") != std::string::npos);
    }

    // The registers are read first; only those the fields lie in are
    // written, in address order, each with its other bits as read; then all
    // eleven are read back.
    void setWritesOnlyTheFieldsRegisters_data() {
        QTest::addColumn<Args>("fields");
        QTest::addColumn<int>("statusBefore");
        QTest::addColumn<int>("adconBefore");
        QTest::addColumn<Writes>("writes");
        // Gain 8 is code 3 in the low three bits of ADCON, so 0x20 becomes 0x23.
        QTest::newRow("gain") << Args{"gain=8"} << 0x30 << 0x20 << Writes{{ADCON, 0x23}};
        // Bit 7 of ADCON (0xA0) is kept, and gain 64 (code 6) lands in the low bits: 0xA6. The
        // upper-case key shows that field names ignore case.
        QTest::newRow("gain keeps bit 7")
            << Args{"GAIN=64"} << 0x30 << 0xA0 << Writes{{ADCON, 0xA6}};
        // 0x27 becomes 0x1F: the clock-out bits 6 and 5 clear, the sensor bits 4 and 3 set, and
        // gain code 7 is kept. Both fields share ADCON, so it is written only once.
        QTest::newRow("clock and sensor")
            << Args{"clock-out=off", "sensor=10"} << 0x30 << 0x27 << Writes{{ADCON, 0x1F}};
        QTest::newRow("rate") << Args{"rate=2.5"} << 0x30 << 0x20 << Writes{{DRATE, 0x03}};
        // The buffer is bit 1 of STATUS: 0x30 becomes 0x32, and 0x3E becomes 0x3C in the next row,
        // with every other bit kept.
        QTest::newRow("buffer on") << Args{"buffer=on"} << 0x30 << 0x20 << Writes{{STATUS, 0x32}};
        QTest::newRow("buffer off keeps the rest")
            << Args{"buffer=Off"} << 0x3E << 0x20 << Writes{{STATUS, 0x3C}};
        // The positive input goes in the high nibble and the negative input in the low nibble.
        // AINCOM is 8, so 0x87; input names ignore case.
        QTest::newRow("mux") << Args{"mux=aincom,AIN7"} << 0x30 << 0x20 << Writes{{MUX, 0x87}};
        // The arguments name rate first, yet the writes follow register address order: STATUS,
        // MUX, ADCON, DRATE.
        QTest::newRow("every field, in address order")
            << Args{"rate=15000", "mux=AIN2,AIN3",     "gain=2",
                    "buffer=on",  "clock-out=clkin/4", "sensor=0.5"}
            << 0x30 << 0x20 << Writes{{STATUS, 0x32}, {MUX, 0x23}, {ADCON, 0x69}, {DRATE, 0xE0}};
    }
    void setWritesOnlyTheFieldsRegisters() {
        QFETCH(Args, fields);
        QFETCH(int, statusBefore);
        QFETCH(int, adconBefore);
        QFETCH(Writes, writes);
        CliFixture cli;
        // The values set before the run are what the first round of reads returns, and the writes
        // are built from them.
        cli.evm.setRegister(STATUS, std::uint8_t(statusBefore));
        cli.evm.setRegister(ADCON, std::uint8_t(adconBefore));
        Args args{"--json", "set"};
        args.insert(args.end(), fields.begin(), fields.end());
        const CliRun run = cli.run(args);
        QCOMPARE(run.code, 0);

        // The expected traffic is the handshake, eleven reads, the writes in order, then eleven
        // reads again.
        std::vector<Frame> expected{frame(Command::Handshake)};
        const auto reads = readsOfAll();
        expected.insert(expected.end(), reads.begin(), reads.end());
        QJsonObject written;
        for (const auto& [address, value] : writes) {
            expected.push_back(
                frame(Command::WriteReg, std::uint8_t(address), std::uint8_t(value)));
            // kRegisterNames is indexed by address, so "written" maps each register's name to the
            // byte sent.
            written[kRegisterNames[address]] = QString::asprintf("%02X", value);
        }
        expected.insert(expected.end(), reads.begin(), reads.end());
        QCOMPARE(cli.evm.frames(), expected);
        QCOMPARE(run.json()["written"].toObject(), written);
        // The registers shown after the read-back must match what the simulator now holds, not
        // just what was sent.
        for (const auto& [address, value] : writes) {
            QCOMPARE(run.json()["registers"][kRegisterNames[address]].toString(),
                     QString::asprintf("%02X", cli.evm.registerValue(std::uint8_t(address))));
        }
    }

    // Written in the order given, each confirmed; all eleven read back.
    void writeSendsInOrderAndReadsBack() {
        CliFixture cli;
        // Values are hexadecimal with or without 0x, and register names ignore case (adcon).
        // Unlike set, write reads nothing before writing.
        const CliRun run = cli.run({"--json", "write", "MUX=23", "adcon=0x07", "DRATE=a1"});
        QCOMPARE(run.code, 0);
        QCOMPARE(cli.framesOf(Command::WriteReg),
                 (std::vector<Frame>{frame(Command::WriteReg, MUX, 0x23),
                                     frame(Command::WriteReg, ADCON, 0x07),
                                     frame(Command::WriteReg, DRATE, 0xA1)}));
        // One round of eleven reads, all after the writes.
        QCOMPARE(cli.framesOf(Command::ReadReg), readsOfAll());
        QCOMPARE(run.json()["written"].toObject(),
                 parsed(R"({"MUX": "23", "ADCON": "07", "DRATE": "A1"})"));
        // The read-back decodes the written bytes: MUX 0x23 is AIN2,AIN3, ADCON 0x07 is gain 64,
        // and DRATE 0xA1 is 1000 SPS.
        QCOMPARE(run.json()["fields"]["mux"].toString(), QStringLiteral("AIN2,AIN3"));
        QCOMPARE(run.json()["fields"]["gain"].toInt(), 64);
        QCOMPARE(run.json()["fields"]["rate_sps"].toDouble(), 1000.0);
    }

    // The all-registers page's write: stops at the first register not
    // confirmed, with its message, and nothing is read back.
    void writeStopsAtTheFirstRefusal() {
        sim::EvmConfig config;
        // The simulator answers the write to ADCON (address 02) with a wrong status, so the MUX
        // write before it succeeds and DRATE is never sent.
        config.fault = {
            .kind = sim::FaultKind::WrongStatus, .command = Command::WriteReg, .address = ADCON};
        CliFixture cli(config);
        const CliRun run = cli.run({"--json", "write", "MUX=23", "ADCON=07", "DRATE=03"});
        QCOMPARE(run.code, 1);
        QCOMPARE(cli.framesOf(Command::WriteReg),
                 (std::vector<Frame>{frame(Command::WriteReg, MUX, 0x23),
                                     frame(Command::WriteReg, ADCON, 0x07)}));
        // No reads at all, because write reads only after every register is confirmed.
        QVERIFY(cli.framesOf(Command::ReadReg).empty());
        QCOMPARE(run.err, std::string("orvellin-cli: Write register 02 fail !\n"));
        // With --json the failure is an "error" object holding the exit code and each stderr line
        // without its prefix's trailing new line.
        QCOMPARE(run.json(), parsed(R"({"error": {"exit_code": 1,
                                      "messages": ["orvellin-cli: Write register 02 fail !"]}})"));
    }

    // The panel's Read: stops at the first register not read well.
    void readFailureNamesTheRegister_data() {
        // The kind is carried as an int because sim::FaultKind is not declared as a meta-type.
        QTest::addColumn<int>("kind");
        QTest::newRow("no answer") << int(sim::FaultKind::NoAnswer);
        QTest::newRow("wrong check byte") << int(sim::FaultKind::WrongCheck);
        QTest::newRow("short reply") << int(sim::FaultKind::ShortReply);
    }
    void readFailureNamesTheRegister() {
        QFETCH(int, kind);
        sim::EvmConfig config;
        config.fault = {
            .kind = sim::FaultKind(kind), .command = Command::ReadReg, .address = DRATE};
        // Each of these commands begins by reading all eleven registers, so the same read failure
        // ends each one before any write or file.
        for (const Args& args :
             {Args{"regs"}, Args{"set", "gain=2"}, Args{"profile", "save", "x.ini"}}) {
            // A new fixture for each command, so the frame counts below cover that command alone.
            CliFixture cli(config);
            const CliRun run = cli.run(args);
            QCOMPARE(run.code, 1);
            QCOMPARE(run.err, std::string("orvellin-cli: Read Register Address 03 Failed !\n"));
            QVERIFY(run.out.empty());
            // Reads of addresses 0 to 3 were sent; the read of DRATE failed and nothing after it
            // was tried.
            QCOMPARE(cli.framesOf(Command::ReadReg).size(), std::size_t(4));
            QVERIFY(cli.framesOf(Command::WriteReg).empty());
        }
    }

    // Saved as the window saves (the registers read just now), loaded by
    // writing all eleven in address order.
    void profileSavesAndLoads() {
        QTemporaryDir folder;
        const std::string path = pathIn(folder, "board.ini");
        CliFixture source(presetConfig());
        const CliRun saved = source.run({"--json", "profile", "save", path});
        QCOMPARE(saved.code, 0);
        QCOMPARE(saved.json()["file"].toString().toStdString(), path);
        QVERIFY(source.framesOf(Command::WriteReg).empty());
        const auto text = readProfileFile(path).bytes;
        // The file uses CRLF line ends, opens with the [EVM] target, and lists registers as
        // 0x-prefixed values in address order, STATUS first.
        QVERIFY(text && text->starts_with("[EVM]\r\nTarget=VXR5307\r\n[REG]\r\nSTATUS=0x36\r\n"));
        QCOMPARE(readProfile(*text).registers, std::optional<ProfileRegisters>(kPreset));

        // The target starts from the simulator's default power-on values, so each loaded value is
        // a real change.
        CliFixture target;
        const CliRun loaded = target.run({"--json", "profile", "load", path});
        QCOMPARE(loaded.code, 0);
        std::vector<Frame> writes;
        for (std::uint8_t a = 0; a < 11; ++a) {
            writes.push_back(frame(Command::WriteReg, a, kPreset[a]));
        }
        QCOMPARE(target.framesOf(Command::WriteReg), writes);
        QCOMPARE(loaded.json()["registers"], saved.json()["registers"]);
        // Load reports every register it wrote, and these equal the registers the save read.
        QCOMPARE(loaded.json()["written"], saved.json()["registers"]);
    }

    // A profile the window would refuse sends nothing, nor one without any
    // register key, which the window would load as zeros. One line says
    // why, naming the file: %1 is its path.
    void profileLoadRefusesBeforeAnyPort_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("says");
        // A valid header alone, reused by rows that fail later in the file.
        const QByteArray head = "[EVM]\r\nTarget=VXR5307\r\n";
        // Expected causes come from the standard generic category, so the text matches the
        // platform's own wording for each errno.
        const auto system = [](int code) {
            return QString::fromStdString(std::generic_category().message(code));
        };
        const QString unread = "Cannot read the file \"%1\": ";
        const QString invalid = "The profile is invalid for \"VXR5307\": \"%1\": ";
        // "<missing>", "<folder>" and "<fifo>" are markers: the test builds that kind of path
        // instead of writing these bytes.
        QTest::newRow("missing file") << QByteArray("<missing>") << unread + system(ENOENT) + ".";
        QTest::newRow("a folder") << QByteArray("<folder>") << unread + system(EISDIR) + ".";
#ifdef Q_OS_UNIX
        QTest::newRow("a FIFO") << QByteArray("<fifo>") << unread + "it is a FIFO, not a file.";
#endif
        QTest::newRow("larger than a profile")
            << head + QByteArray(1 << 20, ';') << unread + "it is larger than 1048576 bytes.";
        QTest::newRow("another target")
            << QByteArray("[EVM]\r\nTarget=OTHER\r\n[REG]\r\nMUX=0x23\r\n")
            << invalid + "[EVM] Target is \"OTHER\".";
        QTest::newRow("not a profile")
            << QByteArray("hello\n") << invalid + "no Target under [EVM].";
        // The explicit length of 10 keeps the embedded zero bytes, which a plain C string would
        // end at.
        QTest::newRow("UTF-16") << "\xFF\xFE" + QByteArray("[\0E\0V\0M\0]\0", 10)
                                << invalid + "UTF-16 text is not read: save it as UTF-8.";
        QTest::newRow("a value beyond 32 bits")
            << head + "[REG]\r\nMUX=0xFFFFFFFFFFFFFFFF23\r\n"
            << invalid +
                   "[REG] MUX value \"0xFFFFFFFFFFFFFFFF23\" is out of range: beyond 32 bits.";
        QTest::newRow("no [REG]") << head << invalid + "no [REG] section, so no register to write.";
        QTest::newRow("an empty [REG]") << head + "[REG]\r\n"
                                        << invalid +
                                               "[REG] holds none of the eleven register keys, so "
                                               "no register to write.";
        QTest::newRow("keys under another section")
            << head + "[Registers]\r\nMUX=0x23\r\n"
            << invalid +
                   "the register keys are under [Registers], not [REG], so no register to "
                   "write.";
    }
    void profileLoadRefusesBeforeAnyPort() {
        QFETCH(QByteArray, content);
        QFETCH(QString, says);
        QTemporaryDir folder;
        const std::string path = pathIn(folder, "board.ini");
        const QString name = QString::fromStdString(path);
        // The markers are turned into a real directory, a FIFO, or no file at all at the profile's
        // path.
        if (content == "<folder>") {
            QVERIFY(QDir().mkdir(name));
#ifdef Q_OS_UNIX
        } else if (content == "<fifo>") {
            // On Unix a FIFO opened for reading would block, so the command must refuse it by its
            // type before reading.
            QCOMPARE(mkfifo(QFile::encodeName(name).constData(), 0600), 0);
#endif
        } else if (content != "<missing>") {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // Run both ways: the same line must reach stderr with or without --json.
        for (const bool json : {false, true}) {
            CliFixture cli;
            const CliRun run = json ? cli.run({"--json", "profile", "load", path})
                                    : cli.run({"profile", "load", path});
            // Exit code 4 is expected for every bad file, whatever the cause.
            QCOMPARE(run.code, 4);
            // %1 in the expected text takes the full path, so each message names the exact file.
            const QString line = "orvellin-cli: " + says.arg(name);
            QCOMPARE(QString::fromStdString(run.err), line + "\n");
            if (json) {
                QCOMPARE(run.json()["error"]["messages"].toArray(), QJsonArray{line});
            }
            // Refused before any port: the fixture's EVM saw no frame.
            QVERIFY(cli.touchedNothing());
        }
    }

    // Each key missing from [REG], and each value without a hexadecimal
    // digit to read (IO=zz, an empty OFC1), is written as 0 and warned of,
    // one line each in address order, or with --json in "warnings" alone.
    // A value read up to a character that ends it (FSC0=9Azz) is no
    // warning: its digits are read.
    void profileLoadWarnsOfMissingKeys() {
        QTemporaryDir folder;
        const std::string path = pathIn(folder, "board.ini");
        QFile file(QString::fromStdString(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // STATUS, DRATE and FSC2 are missing, IO has no digit, OFC1 is empty, and FSC0=9Azz stops
        // reading at the first z after the digits 9A.
        file.write(
            "[EVM]\r\nTarget=VXR5307\r\n[REG]\r\nMUX=0x23\r\nADCON=0x20\r\nIO=zz\r\n"
            "OFC0=0x12\r\nOFC1=\r\nOFC2=0x56\r\nFSC0=9Azz\r\nFSC1=0xBC\r\n");
        file.close();
        const QString named = QString("\"%1\" has ").arg(QString::fromStdString(path));
        const QStringList warnings{
            named + "no STATUS under [REG]: STATUS is written as 00",
            named + "no DRAT under [REG]: DRATE is written as 00",
            named + "no hexadecimal number in IO=\"zz\" under [REG]: IO is written as 00",
            named + "no hexadecimal number in OFC1=\"\" under [REG]: OFC1 is written as 00",
            named + "no FSC2 under [REG]: FSC2 is written as 00",
        };

        CliFixture cli(presetConfig());
        const CliRun run = cli.run({"profile", "load", path});
        QCOMPARE(run.code, 0);
        QString expected;
        for (const QString& warning : warnings) {
            expected += "orvellin-cli: warning: " + warning + "\n";
        }
        QCOMPARE(QString::fromStdString(run.err), expected);
        // Per address: every missing or unreadable key is written as 00, and FSC0 as 0x9A.
        const std::vector<std::uint8_t> values = {0x00, 0x23, 0x20, 0x00, 0x00, 0x12,
                                                  0x00, 0x56, 0x9A, 0xBC, 0x00};
        std::vector<Frame> writes;
        for (std::uint8_t a = 0; a < 11; ++a) {
            writes.push_back(frame(Command::WriteReg, a, values[a]));
        }
        QCOMPARE(cli.framesOf(Command::WriteReg), writes);

        CliFixture quiet(presetConfig());
        const CliRun json = quiet.run({"--json", "profile", "load", path});
        QCOMPARE(json.code, 0);
        // With --json the warnings are moved into the JSON, so stderr stays empty.
        QVERIFY(json.err.empty());
        QCOMPARE(json.json()["warnings"].toArray(), QJsonArray::fromStringList(warnings));
        // The warnings change nothing sent: the writes match the plain run byte for byte.
        QCOMPARE(quiet.framesOf(Command::WriteReg), writes);
    }

    // The window's message, then the file and the cause.
    void profileSaveNamesTheCause_data() {
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("cause");
        QTest::newRow("missing folder") << "gone/board.ini" << ENOENT;
        // A leading '@' marks a path to be placed in a folder this process cannot write.
        QTest::newRow("unwritable folder") << "@/board.ini" << EACCES;
        // The full-disk row is added only where a file size limit can be imposed.
        if (FileSizeLimit::kAvailable) {
            QTest::newRow("full disk") << "board.ini" << EFBIG;
        }
    }
    void profileSaveNamesTheCause() {
        QFETCH(QString, place);
        QFETCH(int, cause);
        QTemporaryDir folder;
        std::string path = pathIn(folder, qPrintable(place));
        if (place.startsWith('@')) {
            const std::optional<QString> unwritable = test::unwritableFolder(folder);
            // Some environments can write anywhere (for example a privileged user); the row is
            // skipped instead of failing.
            if (!unwritable) {
                QSKIP("no folder here refuses this process");
            }
            path = unwritable->toStdString() + place.mid(1).toStdString();
        }
        CliFixture cli;
        std::optional<FileSizeLimit> limit;
        if (cause == EFBIG) {
            // A size limit of 10 makes the profile write fail with EFBIG partway through, standing
            // for a full disk.
            limit.emplace(10);
        }
        const CliRun run = cli.run({"profile", "save", path});
        // The limit is removed right after the run, so the checks and the temporary folder's
        // cleanup are not held to it.
        limit.reset();
        QCOMPARE(run.code, 4);
        const QString err = QString::fromStdString(run.err);
        // One line only: the window's message, the quoted path, and the system's text for the
        // expected errno.
        QVERIFY2(err.startsWith("orvellin-cli: Save profile failed ! ") && err.count('\n') == 1 &&
                     err.contains("\"" + QString::fromStdString(path) + "\"") &&
                     err.contains(QString::fromStdString(std::generic_category().message(cause))),
                 qPrintable(err));
        // A failed save leaves no file behind, not even a partial one.
        QVERIFY(!QFileInfo::exists(QString::fromStdString(path)));
    }
};

}  // namespace

// The test class lives in this .cpp file, so the moc output included after this line supplies its
// Q_OBJECT code.
ORV_REGISTER_TEST(RegisterCommandTest);
#include "test_registers.moc"
