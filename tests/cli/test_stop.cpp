// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl-C (and SIGTERM, SIGHUP) in every command that waits, on a board
// that streams its block to the end whatever the host does: the block is
// waited out, told as it goes, a calibration's wait ends at once, what the
// command changed is put back, and the next command finds the EVM
// listening. What a second signal would say is recorded; the real signals
// are test_executable's.

#include <QDir>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>

#include "cli_fixture.h"
#include "commands/progress.h"
#include "converter/settling.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::test;

using Args = std::vector<std::string>;
Q_DECLARE_METATYPE(Args)
Q_DECLARE_METATYPE(orv::sim::BlockInput)

namespace {

constexpr std::uint8_t k10Sps = 0x23;
constexpr std::uint8_t k1000Sps = 0xA1;

// A paced board of `input`'s kind converting at `drate`, its input shorted.
CliFixture boardAt(sim::BlockInput input, std::uint8_t drate) {
    sim::EvmConfig config;
    config.toneHz = 0;
    config.blockInput = input;
    config.powerOn[orv::converter::DRATE] = drate;
    return CliFixture(config);
}

// "@" in an argument: the temporary folder.
Args inFolder(Args args, const QTemporaryDir& folder) {
    for (std::string& arg : args) {
        if (arg.starts_with('@')) {
            arg = pathIn(folder, arg.c_str() + 1);
        }
    }
    return args;
}

// Ctrl-C pressed as result `results` of the first block arrives: the
// program asks after every result (and before a block, which does not count
// here), and from then on finds it pressed.
std::function<bool()> pressedAfter(CliFixture& cli, int results) {
    return [&cli, results, seen = 0]() mutable {
        if (!cli.framesOf(link::Command::ReadData).empty()) {
            ++seen;
        }
        return seen >= results;
    };
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

const std::string kWaiting = "Waiting for the EVM to finish the block: ";

class StopTest final : public QObject {
    Q_OBJECT
private slots:
    // Ctrl-C after result 5 of a block of 40 at 10 SPS, or 100 of 3000 at
    // 1000 SPS: the rest of the block is read, the wait told once as a line
    // with the results and seconds left, then the command's own words; the
    // exit code is 130. A second Ctrl-C would have named the time the EVM
    // was busy until (10:42:00 plus the seconds left, rounded up), and
    // plainly stopped once the wait was over. The next command is answered
    // and finds the registers as they were, on a board that holds input
    // during a block and on one that drops it.
    void stopWaitsTheBlockOut_data() {
        QTest::addColumn<Args>("args");
        QTest::addColumn<sim::BlockInput>("input");
        QTest::addColumn<int>("drate");  // of the board at the start
        QTest::addColumn<int>("stopAt");
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<QString>("busyUntil");
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QString>("left");  // what a sweep leaves changed meanwhile
        using sim::BlockInput;
        const QStringList nothing{"stopped; nothing was written"};
        const QStringList sweep{"stopped after 0 of 1 cell",
                                "The registers were written back as they were found."};
        // Every collection drops the results the filter's settling spoils
        // after a change: its blocks are 40 and 3000 results all the same.
        const auto kept = [](int block, double rate) {
            return std::to_string(block - converter::settlingResults(rate));
        };
        QTest::newRow("collect, 10 SPS, held")
            << Args{"collect", "-n", kept(40, 10.0)} << BlockInput::Held << int(k10Sps) << 5
            << "35 results, about 4 s"
            << "10:42:04" << nothing << "";
        QTest::newRow("collect, 1000 SPS, dropped")
            << Args{"collect", "-n", kept(3000, 1000.0), "-o", "@run.csv"} << BlockInput::Dropped
            << int(k1000Sps) << 100 << "2900 results, about 3 s"
            << "10:42:03" << nothing << "";
        QTest::newRow("analyze, 10 SPS, dropped")
            << Args{"--json", "analyze", "-n", kept(40, 10.0)} << BlockInput::Dropped << int(k10Sps)
            << 5 << "35 results, about 4 s"
            << "10:42:04" << nothing << "";
        QTest::newRow("log, 1000 SPS, held")
            << Args{"log", "-n", kept(3000, 1000.0), "-o", "@trend.csv"} << BlockInput::Held
            << int(k1000Sps) << 100 << "2900 results, about 3 s"
            << "10:42:03" << QStringList{"stopped; @trend.csv keeps its 0 rows"} << "";
        QTest::newRow("sweep, 10 SPS, dropped")
            << Args{"sweep", "--gain", "8", "--rate", "10", "-n", kept(40, 10.0)}
            << BlockInput::Dropped << int(k1000Sps) << 5 << "35 results, about 4 s"
            << "10:42:04" << sweep
            << "left changed: ADCON, DRATE, OFC0, OFC1, OFC2, FSC0, FSC1, FSC2; to write them "
               "back as found: orvellin-cli write ADCON=20 DRATE=A1 OFC0=00 OFC1=00 OFC2=00 "
               "FSC0=3E FSC1=5A FSC2=45";
        QTest::newRow("sweep, 1000 SPS, held")
            << Args{"sweep", "--gain", "8", "--rate", "1000", "-n", kept(3000, 1000.0)}
            << BlockInput::Held << int(k10Sps) << 100 << "2900 results, about 3 s"
            << "10:42:03" << sweep
            << "left changed: ADCON, DRATE, OFC0, OFC1, OFC2, FSC0, FSC1, FSC2; to write them "
               "back as found: orvellin-cli write ADCON=20 DRATE=23 OFC0=00 OFC1=00 OFC2=00 "
               "FSC0=3E FSC1=5A FSC2=45";
    }
    void stopWaitsTheBlockOut() {
        QFETCH(Args, args);
        QFETCH(sim::BlockInput, input);
        QFETCH(int, drate);
        QFETCH(int, stopAt);
        QFETCH(QString, waiting);
        QFETCH(QString, busyUntil);
        QFETCH(QStringList, notes);
        QFETCH(QString, left);
        CliFixture cli = boardAt(input, static_cast<std::uint8_t>(drate));
        cli.clock.setLocalTime({2026, 12, 11, 10, 42, 0, 0});
        const sim::Registers found = cli.evm.registers();
        const CliRun before = cli.run({"--json", "regs"});
        QCOMPARE(before.code, 0);

        cli.stopRequested = pressedAfter(cli, stopAt);
        QTemporaryDir folder;
        const CliRun run = cli.run(inFolder(args, folder));
        QCOMPARE(run.code, 130);
        const std::string line = "orvellin-cli: " + kWaiting + waiting.toStdString() + "\n";
        QVERIFY2(run.errSays(line), run.err.c_str());
        QCOMPARE(occurrences(run.err, kWaiting), std::size_t(1));
        for (QString note : notes) {
            note.replace("@", folder.path() + '/');
            QVERIFY2(run.errSays("orvellin-cli: " + note.toStdString() + "\n"), run.err.c_str());
        }
        QVERIFY(run.err.find(line) < run.err.find("orvellin-cli: stopped"));
        // A sweep's line names what it leaves changed as well, until it is
        // written back.
        const std::string busy =
            "orvellin-cli: stopped at once; the EVM stays busy with its block until about " +
            busyUntil.toStdString();
        const std::string plain = "orvellin-cli: stopped at once";
        if (left.isEmpty()) {
            QCOMPARE(cli.secondStopLines, (std::vector<std::string>{busy, plain}));
        } else {
            const auto& lines = cli.secondStopLines;
            QVERIFY(std::find(lines.begin(), lines.end(), busy + "; " + left.toStdString()) !=
                    lines.end());
            QCOMPARE(lines.back(), plain);
        }

        cli.stopRequested = {};
        const CliRun after = cli.run({"--json", "regs"});
        QVERIFY2(after.code == 0, after.err.c_str());
        QCOMPARE(after.json()["registers"], before.json()["registers"]);
        QCOMPARE(cli.evm.registers(), found);
    }

    // A stop from a timer, by each of the three signals, at each moment a
    // command waits: a sweep's calibration (in the first cell, in a later
    // one), a block (waited out), calibrate's wait, and before calibrate
    // sends anything. The exit code is the signal's; no data command or
    // calibration is sent after the stop; the registers are as found (after
    // calibrate, but for OFC and FSC, which the converter's calibration sets
    // whatever the host does); the files are those a run keeps. While a
    // sweep waits, a second signal would name what it leaves changed.
    void stopsAtEveryMoment_data() {
        QTest::addColumn<Args>("args");
        QTest::addColumn<int>("drate");      // of the board at the start
        QTest::addColumn<double>("stopAt");  // seconds into the run
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("calibrations");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("named");  // what the second signal's line ends with
        constexpr std::uint8_t k2_5Sps = 0x03;
        constexpr std::uint8_t k30000Sps = 0xF0;
        const QString restored = "The registers were written back as they were found.";
        // 2.5 SPS: each calibration keeps the converter busy 3.2 s, each
        // result 0.4 s; 10 SPS: 0.8 s and 0.1 s.
        QTest::newRow("sweep, SIGINT, first cell's calibration")
            << Args{"sweep", "--gain", "8", "--rate", "2.5", "-n", "16", "-o", "@table.csv"}
            << int(k2_5Sps) << 1.0 << SIGINT << 1 << 0
            << QStringList{"stopped after 0 of 1 cell", restored} << QStringList{}
            << "left changed: ADCON, OFC0, OFC1, OFC2, FSC0, FSC1, FSC2; to write them back as "
               "found: orvellin-cli write ADCON=20 OFC0=00 OFC1=00 OFC2=00 FSC0=3E FSC1=5A "
               "FSC2=45";
        QTest::newRow("sweep, SIGTERM, second cell's calibration")
            << Args{"sweep", "--gain", "1,8", "--rate", "2.5", "-n", "2", "-o", "@table.csv"}
            << int(k30000Sps) << 6.0 << SIGTERM << 2 << 1
            << QStringList{"stopped after 1 of 2 cells", restored} << QStringList{"table.csv"}
            << "left changed: ADCON, DRATE, OFC0, OFC1, OFC2, FSC0, FSC1, FSC2; to write them "
               "back as found: orvellin-cli write ADCON=20 DRATE=F0 OFC0=00 OFC1=00 OFC2=00 "
               "FSC0=3E FSC1=5A FSC2=45";
        QTest::newRow("sweep, SIGHUP, in the block")
            << Args{"sweep", "--gain", "8", "--rate", "10", "-n", "37", "-o", "@table.csv"}
            << int(k30000Sps) << 2.0 << SIGHUP << 1 << 1
            << QStringList{"stopped after 0 of 1 cell", restored} << QStringList{}
            << "left changed: ADCON, DRATE, OFC0, OFC1, OFC2, FSC0, FSC1, FSC2; to write them "
               "back as found: orvellin-cli write ADCON=20 DRATE=F0 OFC0=00 OFC1=00 OFC2=00 "
               "FSC0=3E FSC1=5A FSC2=45";
        QTest::newRow("collect, SIGTERM, in the block")
            << Args{"collect", "-n", "37", "-o", "@run.csv"} << int(k10Sps) << 2.0 << SIGTERM << 0
            << 1 << QStringList{"stopped; nothing was written"} << QStringList{} << "";
        QTest::newRow("log, SIGHUP, in the block")
            << Args{"log", "-n", "37", "-o", "@trend.csv"} << int(k10Sps) << 2.0 << SIGHUP << 0 << 1
            << QStringList{"stopped; @trend.csv keeps its 0 rows"} << QStringList{"trend.csv"}
            << "";
        QTest::newRow("calibrate, SIGTERM, in its wait")
            << Args{"calibrate", "self"} << int(k2_5Sps) << 1.0 << SIGTERM << 1 << 0
            << QStringList{"stopped; the converter finishes the self calibration by itself, "
                           "until about 10:42:03, and then holds its results in OFC0 to FSC2"}
            << QStringList{} << "";
        QTest::newRow("calibrate, SIGINT, before it is sent")
            << Args{"calibrate", "self-gain"} << int(k2_5Sps) << 0.0 << SIGINT << 0 << 0
            << QStringList{"stopped; nothing was sent"} << QStringList{} << "";
    }
    void stopsAtEveryMoment() {
        QFETCH(Args, args);
        QFETCH(int, drate);
        QFETCH(double, stopAt);
        QFETCH(int, signal);
        QFETCH(int, calibrations);
        QFETCH(int, blocks);
        QFETCH(QStringList, notes);
        QFETCH(QStringList, files);
        QFETCH(QString, named);
        CliFixture cli = boardAt(sim::BlockInput::Held, static_cast<std::uint8_t>(drate));
        cli.clock.setLocalTime({2026, 12, 11, 10, 42, 0, 0});
        const sim::Registers found = cli.evm.registers();
        const auto start = cli.clock.now();
        cli.stopRequested = [&] {
            return cli.clock.now() - start >= std::chrono::duration<double>(stopAt);
        };
        cli.stopExitCode = [signal] { return 128 + signal; };
        QTemporaryDir folder;
        const CliRun run = cli.run(inFolder(args, folder));

        QCOMPARE(run.code, 128 + signal);
        for (QString note : notes) {
            note.replace("@", folder.path() + '/');
            QVERIFY2(run.errSays("orvellin-cli: " + note.toStdString() + "\n"), run.err.c_str());
        }
        const int sent = int(cli.framesOf(link::Command::SelfCal).size() +
                             cli.framesOf(link::Command::SelfGainCal).size());
        QCOMPARE(sent, calibrations);
        QCOMPARE(int(cli.framesOf(link::Command::ReadData).size()), blocks);
        const sim::Registers after = cli.evm.registers();
        const bool calibrated = args.front() == "calibrate" && calibrations > 0;
        const std::ptrdiff_t kept =
            calibrated ? std::ptrdiff_t{converter::OFC0} : std::ssize(found);
        QVERIFY(std::equal(found.begin(), found.begin() + kept, after.begin()));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), files);
        if (!named.isEmpty()) {
            const auto& lines = cli.secondStopLines;
            QVERIFY2(std::any_of(lines.begin(), lines.end(),
                                 [&](const std::string& line) {
                                     return line.ends_with("; " + named.toStdString());
                                 }),
                     lines.empty() ? "none" : lines.front().c_str());
            QCOMPARE(lines.back(), std::string("orvellin-cli: stopped at once"));
        }
    }

    // Ctrl-C before the data command: none is sent, so there is nothing to
    // wait for; the command stops as it does after a wait.
    void stopBeforeTheBlockSendsNone_data() {
        QTest::addColumn<Args>("args");
        QTest::addColumn<QString>("note");
        QTest::newRow("collect") << Args{"collect", "-n", "40"} << "stopped; nothing was written";
        QTest::newRow("analyze") << Args{"analyze", "-n", "40"} << "stopped; nothing was written";
        QTest::newRow("log") << Args{"log", "-n", "40", "-o", "@trend.csv"}
                             << "stopped; @trend.csv keeps its 0 rows";
        QTest::newRow("sweep") << Args{"sweep", "--gain", "1", "--rate", "10", "-n", "36"}
                               << "stopped after 0 of 1 cell";
    }
    void stopBeforeTheBlockSendsNone() {
        QFETCH(Args, args);
        QFETCH(QString, note);
        CliFixture cli = boardAt(sim::BlockInput::Held, k10Sps);
        cli.stopRequested = [] { return true; };
        QTemporaryDir folder;
        const CliRun run = cli.run(inFolder(args, folder));
        QCOMPARE(run.code, 130);
        note.replace("@", folder.path() + '/');
        QVERIFY2(run.errSays("orvellin-cli: " + note.toStdString() + "\n"), run.err.c_str());
        QVERIFY(cli.framesOf(link::Command::ReadData).empty());
        QVERIFY(!run.errSays(kWaiting));
        QVERIFY(cli.secondStopLines.empty());
    }

    // The time a second Ctrl-C names: the local time of day the seconds
    // left after now, rounded up to the second, past midnight too.
    void busyUntilIsATimeOfDay_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("millisecond");
        QTest::addColumn<double>("secondsLeft");
        QTest::addColumn<QString>("until");
        QTest::newRow("whole") << 10 << 42 << 0 << 0 << 13.0 << "10:42:13";
        QTest::newRow("rounded up") << 10 << 42 << 0 << 1 << 13.0 << "10:42:14";
        QTest::newRow("into the next hour") << 9 << 59 << 30 << 0 << 95.2 << "10:01:06";
        QTest::newRow("past midnight") << 23 << 59 << 58 << 500 << 2.0 << "00:00:01";
    }
    void busyUntilIsATimeOfDay() {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, second);
        QFETCH(int, millisecond);
        QFETCH(double, secondsLeft);
        QFETCH(QString, until);
        const seams::LocalTime now{2026, 12, 31, hour, minute, second, millisecond};
        QCOMPARE(QString::fromStdString(cli::stoppedAtOnceText(now, secondsLeft)),
                 "orvellin-cli: stopped at once; the EVM stays busy with its block until about " +
                     until);
    }

    // On a terminal the wait counts down in place of the bar, on the bar's
    // line, and is blanked before the command's words; no line of its own.
    void waitCountsDownOnATerminal() {
        CliFixture cli = boardAt(sim::BlockInput::Held, k10Sps);
        cli.errIsTerminal = true;
        cli.stopRequested = pressedAfter(cli, 5);
        // A block of 40, the filter's settling in it.
        const CliRun run =
            cli.run({"collect", "-n", std::to_string(40 - converter::settlingResults(10.0))});
        QCOMPARE(run.code, 130);
        const std::string stopped = "orvellin-cli: stopped; nothing was written\n";
        QVERIFY2(run.err.ends_with(stopped), run.err.c_str());
        const std::string shown = run.err.substr(0, run.err.size() - stopped.size());
        QVERIFY2(shown.find('\n') == std::string::npos, shown.c_str());
        QVERIFY2(
            shown.ends_with('\r') &&
                shown.substr(shown.rfind('\r', shown.size() - 2) + 1).find_first_not_of(" \r") ==
                    std::string::npos,
            shown.c_str());

        const QRegularExpression waitLine(
            QString::fromStdString("\r" + kWaiting + R"((\d+) results, about (\d+) s)"));
        std::vector<int> counts;
        for (auto match = waitLine.globalMatch(QString::fromStdString(shown)); match.hasNext();) {
            counts.push_back(match.next().captured(1).toInt());
        }
        QVERIFY2(counts.size() >= 3, shown.c_str());
        QCOMPARE(counts.front(), 35);
        QVERIFY(std::is_sorted(counts.rbegin(), counts.rend()) &&
                std::adjacent_find(counts.begin(), counts.end()) == counts.end());
        QVERIFY(shown.find("\r" + kWaiting) > shown.rfind("] "));  // after the last bar
    }
};

}  // namespace

ORV_REGISTER_TEST(StopTest);
#include "test_stop.moc"
