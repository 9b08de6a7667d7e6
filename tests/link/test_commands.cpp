// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>

#include "link/commands.h"
#include "recording_prompts.h"
#include "sim/sim_bus.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::link;

namespace {

// A link connected to one simulated EVM, as after a detection.
struct Connected {
    // Members are built in declaration order, so clock and bus exist before evm is taken from
    // bus.addEvm and before link uses bus.factory(). Reordering the fields below would hand them
    // an unbuilt bus. The EVM sits on COM1, the link's only candidate, so port 1 opens it, and
    // type 1 is set as a detection would set it.
    explicit Connected(sim::Fault fault = {}) : evm(bus.addEvm("COM1", {.fault = fault})) {
        link.OpenPort(1);
        link.setEvmType(1);
    }
    // Texts of every message the prompts recorded, in the order they were shown; empty when
    // nothing was shown.
    std::vector<std::string> shown() const { return prompts.texts(); }

    seams::ManualClock clock;
    sim::SimBus bus{clock};
    sim::EvmModel& evm;
    test::RecordingPrompts prompts;
    Link link{{"COM1"}, bus.factory(), clock};
};

// A fault that strikes only the given command, so the other exchanges on the link go through
// normally.
sim::Fault onCommand(sim::FaultKind kind, Command command) {
    return {.kind = kind, .command = command};
}

using Strings = std::vector<std::string>;

class CommandTest : public QObject {
    Q_OBJECT
private slots:
    // A failed register write returns false yet shows no message: WriteRegister leaves any report
    // to its caller, unlike WriteRegisterOrReport below.
    void registerWriteFromAPageIsSilent() {
        Connected ok;
        QVERIFY(WriteRegister(ok.link, 0x03, 0x23));
        QCOMPARE(ok.evm.registerValue(0x03), std::uint8_t{0x23});
        Connected wrong(onCommand(sim::FaultKind::WrongCheck, Command::WriteReg));
        QVERIFY(!WriteRegister(wrong.link, 0x03, 0x23));
        QVERIFY(wrong.prompts.messages.empty());
    }

    void registerWriteFromAllRegsReportsTheAddress() {
        // The fault hits address 0x03 alone, so the write to 0x02 succeeds and only the second
        // call fails and reports. The address is written as two hex digits.
        Connected conn({.kind = sim::FaultKind::WrongStatus, .address = 0x03});
        QVERIFY(WriteRegisterOrReport(conn.link, conn.prompts, 0x02, 0x11));
        QVERIFY(!WriteRegisterOrReport(conn.link, conn.prompts, 0x03, 0x22));
        QCOMPARE(conn.shown(), Strings{"Write register 03 fail !"});
        QCOMPARE(conn.prompts.messages[0].caption, std::string("Error !"));
    }

    // Every register reader applies a read the same way: value, 0, unchanged.
    void registerRead_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("byteAfter");
        // The byte before each read is 0x77, which differs from both the good value 0x20 and the 0
        // a mismatch leaves, so each outcome shows in byteAfter.
        QTest::newRow("good") << int(sim::FaultKind::None) << int(RegisterRead::Outcome::Good)
                              << 0x20;
        QTest::newRow("wrong sum")
            << int(sim::FaultKind::WrongCheck) << int(RegisterRead::Outcome::Mismatch) << 0x00;
        QTest::newRow("no answer")
            << int(sim::FaultKind::NoAnswer) << int(RegisterRead::Outcome::Failed) << 0x77;
    }
    void registerRead() {
        QFETCH(int, fault);
        QFETCH(int, outcome);
        QFETCH(int, byteAfter);
        // The fault targets the register being read, 0x02; with FaultKind::None it has no effect.
        Connected conn({.kind = sim::FaultKind(fault), .address = 0x02});
        const RegisterRead read = ReadRegister(conn.link, 0x02);
        QCOMPARE(int(read.outcome), outcome);
        // appliedTo takes the previous byte and returns what it becomes: 0x20 from the simulated
        // register when good, 0 on a mismatch, and the 0x77 passed in when no answer came.
        QCOMPARE(int(read.appliedTo(0x77)), byteAfter);

        // A second, fresh link, so the reporting reader starts with no recorded messages and an
        // untouched EVM.
        Connected panel({.kind = sim::FaultKind(fault), .address = 0x02});
        std::uint8_t image = 0x77;
        // The reporting reader writes into image in place and returns true only for a good read.
        // On any other outcome it shows one message naming the address.
        const bool good = ReadRegisterOrReport(panel.link, panel.prompts, 0x02, image);
        QCOMPARE(int(image), byteAfter);
        QCOMPARE(good, outcome == int(RegisterRead::Outcome::Good));
        QCOMPARE(panel.shown(), good ? Strings{} : Strings{"Read Register Address 02 Failed !"});
        if (!good) {
            QCOMPARE(panel.prompts.messages[0].caption, std::string("Error occured !"));
        }
    }

    void calibrationSetDoesNotLookAtTheReply() {
        // Even with a WrongStatus reply to the write, the register takes the value and nothing is
        // shown: SetCalibrationRegister has no result and reports nothing.
        Connected conn(onCommand(sim::FaultKind::WrongStatus, Command::WriteReg));
        SetCalibrationRegister(conn.link, 0x05, 0x3C);
        QCOMPARE(conn.evm.registerValue(0x05), std::uint8_t{0x3C});
        QVERIFY(conn.prompts.messages.empty());
    }

    void selfCalibrationWaitsAndReportsNothingOfTheReply() {
        Connected conn(onCommand(sim::FaultKind::WrongStatus, Command::SelfCal));
        // before is read from the manual clock, so the 200 ms below can only pass by SelfCalibrate
        // waiting on that clock, not by real time.
        const auto before = conn.clock.now();
        // A bad reply gives NotAnswered with no message. Only a send that cannot go out, on a
        // closed port, gives NotSent and the failure box.
        QCOMPARE(SelfCalibrate(conn.link, conn.clock, conn.prompts), SelfCalibration::NotAnswered);
        QVERIFY(conn.clock.now() - before >= std::chrono::milliseconds(200));
        QVERIFY(conn.prompts.messages.empty());

        Connected good;
        QCOMPARE(SelfCalibrate(good.link, good.clock, good.prompts), SelfCalibration::Answered);

        Connected closed;
        closed.link.ClosePort();
        QCOMPARE(SelfCalibrate(closed.link, closed.clock, closed.prompts),
                 SelfCalibration::NotSent);
        QCOMPARE(closed.shown(), Strings{"Self calibration failed !"});
    }

    void calibrations_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("failure");
        QTest::newRow("self") << 0x03 << "Self calibration failed !";
        QTest::newRow("self offset") << 0x04 << "Self offset calibration failed !";
        QTest::newRow("self gain") << 0x05 << "Self gain calibration failed !";
        QTest::newRow("system offset") << 0x06 << "System offset calibration failed !";
        QTest::newRow("system gain") << 0x07 << "System gain calibration failed !";
    }
    void calibrations() {
        QFETCH(int, command);
        QFETCH(QString, failure);
        // Command codes 0x03 to 0x07 each have their own failure text from the data rows.
        const auto code = Command(command);
        const Strings failed{failure.toStdString()};
        Connected ok;
        QVERIFY(Calibrate(ok.link, ok.prompts, code));
        QVERIFY(ok.prompts.messages.empty());
        // Answered with the code of the calibration before it: 00 00 06 for system gain.
        Connected wrong({.kind = sim::FaultKind::ExactReply,
                         .command = code,
                         .reply = {0, 0, std::uint8_t(command - 1)}});
        // A reply carrying the previous calibration's code fails the check, as a silent EVM and a
        // closed port do. All three show the same text.
        QVERIFY(!Calibrate(wrong.link, wrong.prompts, code));
        QCOMPARE(wrong.shown(), failed);
        QCOMPARE(wrong.prompts.messages[0].caption, std::string("Error"));
        Connected silent(onCommand(sim::FaultKind::NoAnswer, code));
        QVERIFY(!Calibrate(silent.link, silent.prompts, code));
        QCOMPARE(silent.shown(), failed);
        Connected closed;
        closed.link.ClosePort();
        QVERIFY(!Calibrate(closed.link, closed.prompts, code));
        QCOMPARE(closed.shown(), failed);
    }

    void powerCommands_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("noReplyShowsEmptyBox");
        QTest::newRow("standby") << 0x08 << true;
        QTest::newRow("power down") << 0x09 << false;
        QTest::newRow("wakeup") << 0x0C << false;
    }
    void powerCommands() {
        QFETCH(int, command);
        QFETCH(bool, noReplyShowsEmptyBox);
        const auto code = Command(command);
        Connected ok;
        // Each power command succeeds silently on a good reply, and a bad check fails silently
        // too.
        QVERIFY(SendPowerCommand(ok.link, ok.prompts, code));
        QVERIFY(ok.prompts.messages.empty());
        Connected wrong(onCommand(sim::FaultKind::WrongCheck, code));
        QVERIFY(!SendPowerCommand(wrong.link, wrong.prompts, code));
        QVERIFY(wrong.prompts.messages.empty());
        Connected silent(onCommand(sim::FaultKind::NoAnswer, code));
        QVERIFY(!SendPowerCommand(silent.link, silent.prompts, code));
        // With no answer, standby alone shows a box whose text and caption are both empty; power
        // down and wakeup show nothing.
        QCOMPARE(silent.shown(), noReplyShowsEmptyBox ? Strings{""} : Strings{});
        if (noReplyShowsEmptyBox) {
            QCOMPARE(silent.prompts.messages[0].caption, std::string());
        }
        Connected closed;
        closed.link.ClosePort();
        // A closed port fails every power command with the same text and the caption Error.
        QVERIFY(!SendPowerCommand(closed.link, closed.prompts, code));
        QCOMPARE(closed.shown(), Strings{"Send command failed !"});
        QCOMPARE(closed.prompts.messages[0].caption, std::string("Error"));
    }

    void dataItems() {
        // Items 3 and 7 of the ten read carry a bad checksum; all other exchanges work.
        Connected conn({.kind = sim::FaultKind::BadChecksum, .items = {3, 7}});
        // SendReadData returns 0 when the request for 10 items goes out; on a closed port below it
        // returns 6.
        QCOMPARE(SendReadData(conn.link, conn.prompts, 10), 0);
        std::vector<std::uint8_t> block(40);
        // Each item is four bytes, received into its own slice of block, so item i fills bytes 4*i
        // to 4*i+3. ReceiveItem returns 0 for each item that arrives.
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(ReceiveItem(conn.link, conn.prompts, i,
                                 std::span<std::uint8_t, 4>(block.data() + 4 * i, 4)),
                     0);
        }
        // firstBadItem finds the lowest bad index, 3, not 7. CheckItems returns 13 and reports
        // only that first item.
        QCOMPARE(firstBadItem(block), 3);
        QCOMPARE(CheckItems(conn.prompts, block), 13);
        QCOMPARE(conn.shown(), Strings{"The checksum of item 3 is invalid !"});
        QCOMPARE(conn.prompts.messages[0].caption, std::string("Error !"));
        // The next item never comes.
        std::array<std::uint8_t, 4> item{};
        // Asking for an eleventh item, index 10, gets no reply: ReceiveItem returns 30 and adds a
        // message naming the index after the checksum one.
        QCOMPARE(ReceiveItem(conn.link, conn.prompts, 10, item), 30);
        QCOMPARE(conn.shown().back(), std::string("Get item 10 failed !"));

        Connected closed;
        closed.link.ClosePort();
        QCOMPARE(SendReadData(closed.link, closed.prompts, 45), 6);
        QCOMPARE(closed.shown(), Strings{"Send command failed !"});
    }
};

}  // namespace

ORV_REGISTER_TEST(CommandTest);

#include "test_commands.moc"
