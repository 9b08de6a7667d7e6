// SPDX-License-Identifier: GPL-3.0-or-later
// A held register image written back to a board that came back with its
// power-on values, read back and compared: what the board then holds, and
// what the user is told.

#include <numeric>

#include "connected_evm.h"
#include "converter/register_restore.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::converter;
using namespace orv::link;
using test::ConnectedEvm;

Q_DECLARE_METATYPE(orv::sim::Fault)
Q_DECLARE_METATYPE(orv::converter::RegisterRestore::Outcome)

namespace {

using Outcome = RegisterRestore::Outcome;

// What the tool held before the board went away, none of it a power-on
// value but STATUS's identity (3): buffer and automatic calibration on, MUX
// AIN2-AIN3, gain 8, 1000 SPS, D0 an output driven low, and a calibration.
constexpr RegisterImage kHeld{0x36, 0x23, 0x23, 0xA1, 0xE0, 0x12, 0x34, 0x56, 0x3E, 0x5A, 0x46};

// A reply of the board to a read of `address` that gives `value`.
sim::Fault readGives(RegisterAddress address, std::uint8_t value) {
    return {.kind = sim::FaultKind::ExactReply,
            .command = Command::ReadReg,
            .address = address,
            .reply = {0x00, value, replyCheck(value, 0x02, address, 0x00)}};
}

std::vector<int> addressesOf(const std::vector<Frame>& frames) {
    std::vector<int> addresses;
    for (const Frame& frame : frames) {
        addresses.push_back(frame[3]);
    }
    return addresses;
}

class RegisterRestoreTest final : public QObject {
    Q_OBJECT
private slots:
    // The eleven registers are written in address order, then read back;
    // only the bits that hold what was written are compared: STATUS's
    // identity and an input pin's level are the board's.
    void writesTheImageBackAndReadsItBack_data() {
        QTest::addColumn<int>("status");  // the board's STATUS at power-on
        QTest::addColumn<sim::Fault>("fault");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("messages");
        const QString restored = "Reconnected on ttyUSB1: registers restored";
        const QString notRestored = "Reconnected on ttyUSB1: registers not restored";
        QTest::newRow("power-on values")
            << 0x30 << sim::Fault{} << Outcome::Restored << restored << QStringList{};
        QTest::newRow("another converter identity")
            << 0x40 << sim::Fault{} << Outcome::Restored << restored << QStringList{};
        QTest::newRow("an input pin reads high")
            << 0x30 << readGives(IO, 0xE2) << Outcome::Restored << restored << QStringList{};
        QTest::newRow("the data rate reads otherwise")
            << 0x30 << readGives(DRATE, 0xF0) << Outcome::Differs
            << "Reconnected on ttyUSB1: registers differ from those written: DRATE F0 (A1 written)"
            << QStringList{};
        QTest::newRow("the output pin reads high")
            << 0x30 << readGives(IO, 0xE1) << Outcome::Differs
            << "Reconnected on ttyUSB1: registers differ from those written: IO E1 (E0 written)"
            << QStringList{};
        QTest::newRow("a write not confirmed")
            << 0x30
            << sim::Fault{.kind = sim::FaultKind::WrongStatus,
                          .command = Command::WriteReg,
                          .address = ADCON}
            << Outcome::Failed << notRestored << QStringList{"Write register 02 fail !"};
        QTest::newRow("a read not answered")
            << 0x30
            << sim::Fault{.kind = sim::FaultKind::NoAnswer,
                          .command = Command::ReadReg,
                          .address = OFC0}
            << Outcome::Failed << notRestored << QStringList{"Read Register Address 05 Failed !"};
    }
    void writesTheImageBackAndReadsItBack() {
        QFETCH(int, status);
        QFETCH(sim::Fault, fault);
        QFETCH(Outcome, outcome);
        QFETCH(QString, text);
        QFETCH(QStringList, messages);
        sim::EvmConfig config;
        config.powerOn[STATUS] = static_cast<std::uint8_t>(status);
        config.fault = fault;
        ConnectedEvm board(config, sim::Wire::Paced);

        const RegisterRestore restore = restoreRegisters(board.link, board.prompts, kHeld);
        QCOMPARE(restore.outcome, outcome);
        QCOMPARE(QString::fromStdString(reconnectedText("ttyUSB1", restore)), text);
        QStringList told;
        for (const std::string& message : board.prompts.texts()) {
            told << QString::fromStdString(message);
        }
        QCOMPARE(told, messages);

        // Every write up to the one not confirmed went out, in address order.
        const std::vector<Frame> writes = board.framesOf(Command::WriteReg);
        const int written = fault.kind == sim::FaultKind::WrongStatus ? ADCON + 1 : kRegisterCount;
        QCOMPARE(int(writes.size()), written);
        for (std::size_t a = 0; a < writes.size(); ++a) {
            QCOMPARE(int(writes[a][3]), int(a));
            QCOMPARE(int(writes[a][4]), int(kHeld[a]));
        }
        if (outcome == Outcome::Failed) {
            return;
        }
        std::vector<int> all(kRegisterCount);
        std::iota(all.begin(), all.end(), 0);
        QCOMPARE(addressesOf(board.framesOf(Command::ReadReg)), all);
        QCOMPARE(board.evm.frames().size(), std::size_t(2 * kRegisterCount));

        // The board holds the image but its identity, and the read-back is
        // what it answered.
        RegisterImage expected = kHeld;
        expected[STATUS] = static_cast<std::uint8_t>((status & 0xF0) | (kHeld[STATUS] & 0x0F));
        QCOMPARE(RegisterImage(board.evm.registers()), expected);
        const auto answered =
            fault.kind == sim::FaultKind::ExactReply
                ? std::optional(std::pair(int(*fault.address), int(fault.reply[1])))
                : std::nullopt;
        for (std::uint8_t a = 0; a < kRegisterCount; ++a) {
            const int read = answered && answered->first == a ? answered->second : expected[a];
            QCOMPARE(int(restore.read[a]), read);
        }
    }
};

}  // namespace

ORV_REGISTER_TEST(RegisterRestoreTest);
#include "test_register_restore.moc"
