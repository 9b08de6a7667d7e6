// SPDX-License-Identifier: GPL-3.0-or-later
// The register sequences against the in-memory simulated EVM: the frames
// they send, where they stop, and what the board holds after them.

#include <algorithm>
#include <numeric>

#include "connected_evm.h"
#include "converter/register_io.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::converter;
using namespace orv::link;
using test::ConnectedEvm;

Q_DECLARE_METATYPE(orv::sim::Fault)

namespace {

using Writes = std::vector<RegisterWrite>;
using Bytes = std::vector<int>;

// Byte 3 of each frame: the register each frame names.
Bytes addressesOf(const std::vector<Frame>& frames) {
    Bytes addresses;
    for (const Frame& frame : frames) {
        addresses.push_back(frame[3]);
    }
    return addresses;
}

const Writes kWrites{{MUX, 0x23}, {ADCON, 0x25}, {DRATE, 0x82}, {IO, 0x61}};

class RegisterIoTest final : public QObject {
    Q_OBJECT
private slots:
    // Eleven reads in address order into the image; the first one not read
    // well is told and ends the sequence, applied as a read applies (a
    // wrong sum as 0, no answer as nothing), the registers after it left.
    void readsTheRegistersInOrder_data() {
        QTest::addColumn<sim::Fault>("fault");
        QTest::addColumn<int>("reads");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Bytes>("image");
        using sim::FaultKind;
        constexpr int u = 0x77;  // left as it was
        QTest::newRow("all eleven")
            << sim::Fault{} << 11 << ""
            << Bytes{0x30, 0x01, 0x20, 0xF0, 0xE1, 0x00, 0x00, 0x00, 0x3E, 0x5A, 0x45};
        QTest::newRow("wrong sum at DRATE")
            << sim::Fault{.kind = FaultKind::WrongCheck, .address = DRATE} << 4
            << "Read Register Address 03 Failed !"
            << Bytes{0x30, 0x01, 0x20, 0x00, u, u, u, u, u, u, u};
        QTest::newRow("no answer at OFC0")
            << sim::Fault{.kind = FaultKind::NoAnswer, .address = OFC0} << 6
            << "Read Register Address 05 Failed !"
            << Bytes{0x30, 0x01, 0x20, 0xF0, 0xE1, u, u, u, u, u, u};
    }
    void readsTheRegistersInOrder() {
        QFETCH(sim::Fault, fault);
        QFETCH(int, reads);
        QFETCH(QString, message);
        QFETCH(Bytes, image);
        ConnectedEvm board({.fault = fault});
        RegisterImage read;
        read.fill(0x77);
        QCOMPARE(readRegisters(board.link, board.prompts, read), message.isEmpty());
        Bytes sequence(static_cast<std::size_t>(reads));
        std::iota(sequence.begin(), sequence.end(), 0);
        QCOMPARE(addressesOf(board.framesOf(link::Command::ReadReg)), sequence);
        QCOMPARE(board.evm.frames().size(), std::size_t(reads));
        QCOMPARE(Bytes(read.begin(), read.end()), image);
        QCOMPARE(board.prompts.texts(), message.isEmpty()
                                            ? std::vector<std::string>{}
                                            : std::vector<std::string>{message.toStdString()});
    }

    // Writes go in the order given, each confirmed by its reply; the first
    // one the board does not confirm is told and ends the sequence. The
    // board's registers, read back, hold every write confirmed, and none
    // after the one that failed.
    void writesUntilOneIsNotConfirmed_data() {
        QTest::addColumn<sim::Fault>("fault");
        QTest::addColumn<int>("confirmed");
        QTest::addColumn<QString>("message");
        using sim::FaultKind;
        QTest::newRow("all confirmed") << sim::Fault{} << 4 << "";
        QTest::newRow("wrong status at ADCON")
            << sim::Fault{.kind = FaultKind::WrongStatus, .address = ADCON} << 1
            << "Write register 02 fail !";
        QTest::newRow("no answer at the first")
            << sim::Fault{.kind = FaultKind::NoAnswer, .address = MUX} << 0
            << "Write register 01 fail !";
        QTest::newRow("wrong sum at the last")
            << sim::Fault{.kind = FaultKind::WrongCheck, .address = IO} << 3
            << "Write register 04 fail !";
    }
    void writesUntilOneIsNotConfirmed() {
        QFETCH(sim::Fault, fault);
        QFETCH(int, confirmed);
        QFETCH(QString, message);
        ConnectedEvm board({.fault = fault});
        QCOMPARE(writeRegisters(board.link, board.prompts, kWrites), std::size_t(confirmed));
        const auto sent = std::size_t(std::min(confirmed + 1, int(kWrites.size())));
        const std::vector<Frame> frames = board.framesOf(link::Command::WriteReg);
        QCOMPARE(frames.size(), sent);
        QCOMPARE(board.evm.frames().size(), sent);
        for (std::size_t k = 0; k < sent; ++k) {
            QCOMPARE(int(frames[k][3]), int(kWrites[k].address));
            QCOMPARE(int(frames[k][4]), int(kWrites[k].value));
        }
        QCOMPARE(board.prompts.texts(), message.isEmpty()
                                            ? std::vector<std::string>{}
                                            : std::vector<std::string>{message.toStdString()});

        board.evm.setFault({});
        RegisterImage back{};
        QVERIFY(readRegisters(board.link, board.prompts, back));
        for (std::size_t k = 0; k < kWrites.size(); ++k) {
            const std::uint8_t powerOn = sim::kPowerOnRegisters[kWrites[k].address];
            const std::uint8_t held = back[kWrites[k].address];
            if (k < std::size_t(confirmed)) {
                QCOMPARE(int(held), int(kWrites[k].value));
            } else if (k > std::size_t(confirmed)) {
                QCOMPARE(int(held), int(powerOn));
            }
        }
    }
};

}  // namespace

ORV_REGISTER_TEST(RegisterIoTest);
#include "test_register_io.moc"
