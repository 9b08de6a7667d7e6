// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>
#include <cstdlib>

#include "sim/sim_bus.h"
#include "sim_helpers.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;
using namespace orv::link;
using sim::BlockInput;

namespace {

constexpr std::uint8_t k2_5Sps = 0x03;
constexpr std::uint8_t k1000Sps = 0xA1;

// One EVM on a bus, with its data rate set, and an open device.
struct Board {
    Board(sim::EvmConfig config, sim::Wire wire, std::uint8_t drate)
        : evm(bus.addEvm("COM1", std::move(config), wire)) {
        evm.setRegister(sim::kDrate, drate);
        device->open("COM1");
    }

    // The next `count` bytes, however many reads they take.
    std::size_t receive(std::size_t count) {
        Bytes buffer(count);
        std::size_t got = 0;
        for (ReadResult r{1, IoStatus::Ok}; got < count && r.status == IoStatus::Ok;) {
            r = device->read(std::span(buffer).subspan(got), 10s);
            got += r.count;
        }
        return got;
    }

    // Everything that arrives until the line stays quiet for ten seconds.
    Bytes collect() {
        Bytes all;
        Bytes buffer(64);
        for (ReadResult got = device->read(buffer, 10s); got.status == IoStatus::Ok;
             got = device->read(buffer, 10s)) {
            all.insert(all.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(got.count));
            last = clock.now() - start;
        }
        return all;
    }

    seams::ManualClock clock;
    sim::SimBus bus{clock};
    sim::EvmModel& evm;
    std::unique_ptr<SerialDevice> device = bus.factory()();
    const seams::Clock::TimePoint start = clock.now();
    std::chrono::nanoseconds last{};  // when the last byte collected arrived
};

class BoardBehavioursTest : public QObject {
    Q_OBJECT
private slots:
    // A step from AIN4 (1.0 V, 1677721.6 codes at gain 1) to AIN5 (0.5 V,
    // 838860.8 codes), calibrated, at 2.5 SPS: result k of four weighs the
    // new input k/4. Noise is a third of a code; two codes leave room.
    void settlingBlendsOldAndNew_data() {
        QTest::addColumn<bool>("settling");
        QTest::addColumn<int>("fromMux");
        QTest::addColumn<int>("toMux");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("off") << false << 0x48 << 0x58
                             << QList<int>{838861, 838861, 838861, 838861, 838861};
        QTest::newRow("down") << true << 0x48 << 0x58
                              << QList<int>{1468006, 1258291, 1048576, 838861, 838861};
        QTest::newRow("up") << true << 0x58 << 0x48
                            << QList<int>{1048576, 1258291, 1468006, 1677722, 1677722};
        QTest::newRow("same MUX again")
            << true << 0x48 << 0x48 << QList<int>{1677722, 1677722, 1677722, 1677722, 1677722};
    }
    void settlingBlendsOldAndNew() {
        QFETCH(bool, settling);
        QFETCH(int, fromMux);
        QFETCH(int, toMux);
        QFETCH(QList<int>, expected);
        sim::EvmModel model({.filterSettling = settling});
        model.setRegister(sim::kDrate, k2_5Sps);
        model.setRegister(sim::kMux, std::uint8_t(fromMux));
        answer(model, CommandFrame(1, Command::SelfCal));
        answer(model, ReadDataFrame(1, 2));
        answer(model, CommandFrame(1, Command::WriteReg, sim::kMux, std::uint8_t(toMux)));
        const auto got = samples(answer(model, ReadDataFrame(1, int(expected.size()))));
        QCOMPARE(got.size(), std::size_t(expected.size()));
        for (qsizetype k = 0; k < expected.size(); ++k) {
            QVERIFY2(std::abs(got[std::size_t(k)] - expected[k]) <= 2,
                     qPrintable(QString("result %1: %2").arg(k).arg(got[std::size_t(k)])));
        }
    }

    // One result into the step from AIN4 to AIN5 (1468006), a second write:
    // one that changes MUX or the data rate starts the settling again from
    // the settings before it (AIN5, 838860.8), one that changes nothing lets
    // it go on. AIN2 against AINCOM is 1.25 V, 2097152 codes.
    void writeDuringSettling_data() {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("new MUX") << int(sim::kMux) << 0x28 << 1153434;
        QTest::newRow("new data rate") << int(sim::kDrate) << 0x13 << 838861;
        QTest::newRow("same data rate") << int(sim::kDrate) << int(k2_5Sps) << 1258291;
    }
    void writeDuringSettling() {
        QFETCH(int, address);
        QFETCH(int, value);
        QFETCH(int, expected);
        sim::EvmModel model({.filterSettling = true});
        model.setRegister(sim::kDrate, k2_5Sps);
        model.setRegister(sim::kMux, 0x48);
        answer(model, CommandFrame(1, Command::SelfCal));
        answer(model, CommandFrame(1, Command::WriteReg, sim::kMux, 0x58));
        answer(model, ReadDataFrame(1, 1));
        answer(model,
               CommandFrame(1, Command::WriteReg, std::uint8_t(address), std::uint8_t(value)));
        const auto got = samples(answer(model, ReadDataFrame(1, 1)));
        QVERIFY2(std::abs(got.at(0) - expected) <= 3, qPrintable(QString::number(got.at(0))));
    }

    // Instant wire: the calibration's answer is there at once, the result
    // asked for next only once the converter is free.
    void calibrationKeepsTheConverterBusy_data() {
        QTest::addColumn<bool>("timed");
        QTest::addColumn<int>("drate");
        QTest::addColumn<int>("command");
        QTest::addColumn<qint64>("nanos");
        QTest::newRow("off") << false << int(k2_5Sps) << 0x03 << qint64(0);
        QTest::newRow("self, 2.5 SPS") << true << int(k2_5Sps) << 0x03 << qint64(3'200'000'000);
        QTest::newRow("self offset, 2.5 SPS")
            << true << int(k2_5Sps) << 0x04 << qint64(1'600'000'000);
        QTest::newRow("system gain, 2.5 SPS")
            << true << int(k2_5Sps) << 0x07 << qint64(1'600'000'000);
        QTest::newRow("self, 1000 SPS") << true << int(k1000Sps) << 0x03 << qint64(8'000'000);
        QTest::newRow("self gain, 1000 SPS") << true << int(k1000Sps) << 0x05 << qint64(4'000'000);
        QTest::newRow("handshake") << true << int(k2_5Sps) << 0xF0 << qint64(0);
    }
    void calibrationKeepsTheConverterBusy() {
        QFETCH(bool, timed);
        QFETCH(int, drate);
        QFETCH(int, command);
        QFETCH(qint64, nanos);
        Board board({.calibrationTime = timed}, sim::Wire::Instant, std::uint8_t(drate));
        board.device->write(CommandFrame(1, std::uint8_t(command)), 1s);
        QCOMPARE(board.receive(3), std::size_t{3});
        QCOMPARE(board.clock.now() - board.start, 0ns);
        board.device->write(ReadDataFrame(1, 1), 1s);
        QCOMPARE(board.receive(4), std::size_t{4});
        QCOMPARE(board.clock.now() - board.start, std::chrono::nanoseconds(nanos));
    }

    // Paced at 2.5 SPS: three items, the last there whole 1.2 s and four byte times
    // in. A handshake sent after the first item is answered after the block,
    // or never when the board drops what arrives meanwhile.
    void commandDuringBlock_data() {
        QTest::addColumn<int>("rule");
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("answered") << int(BlockInput::Answered) << QByteArray("00 00 F0");
        QTest::newRow("held") << int(BlockInput::Held) << QByteArray("00 00 F0");
        QTest::newRow("dropped") << int(BlockInput::Dropped) << QByteArray();
    }
    void commandDuringBlock() {
        QFETCH(int, rule);
        QFETCH(QByteArray, tail);
        Board board({.blockInput = BlockInput(rule)}, sim::Wire::Paced, k2_5Sps);
        board.device->write(ReadDataFrame(1, 3), 1s);
        QCOMPARE(board.receive(4), std::size_t{4});
        board.device->write(CommandFrame(1, Command::Handshake), 1s);
        const Bytes rest = board.collect();
        QCOMPARE(rest.size(), 8 + std::size_t(tail.size() + 1) / 3);
        const auto blockEnd = 1200ms + sim::pacedOffset(4);
        const auto after = std::span(rest).subspan(8);
        QCOMPARE(toHex(after), tail);
        if (!tail.isEmpty()) {
            QCOMPARE(board.last, blockEnd + sim::pacedOffset(3));
        }
    }

    // The host closes and reopens after the first item: a streaming board
    // goes on with the block, the simulator's own way forgets it.
    void blockOutlivesTheHostsClose_data() {
        QTest::addColumn<int>("rule");
        QTest::addColumn<int>("bytes");
        QTest::newRow("answered") << int(BlockInput::Answered) << 0;
        QTest::newRow("held") << int(BlockInput::Held) << 8;
        QTest::newRow("dropped") << int(BlockInput::Dropped) << 8;
    }
    void blockOutlivesTheHostsClose() {
        QFETCH(int, rule);
        QFETCH(int, bytes);
        Board board({.blockInput = BlockInput(rule)}, sim::Wire::Paced, k2_5Sps);
        board.device->write(ReadDataFrame(1, 3), 1s);
        QCOMPARE(board.receive(4), std::size_t{4});
        board.device->close();
        QVERIFY(board.device->open("COM1"));
        QCOMPARE(board.collect().size(), std::size_t(bytes));
    }

    void listsPortsWithTheirIdentity() {
        seams::ManualClock clock;
        sim::SimBus bus(clock);
        bus.addEvm("COM3");
        bus.addEvm("COM1");
        bus.addSilentPort("COM2");
        bus.setUsbIdentity("COM3", 0x0451, 0xBC01, "EVM-0042");
        bus.setUsbIdentity("COM2", 0x0403, 0x6001);
        const auto lister = bus.lister();
        QCOMPARE(lister(), (std::vector<PortInfo>{
                               {"COM1", "", {}, {}, {}},
                               {"COM2", "", 0x0403, 0x6001, {}},
                               {"COM3", "", 0x0451, 0xBC01, "EVM-0042"},
                           }));
        bus.unplug("COM2");
        QCOMPARE(lister().size(), std::size_t{2});
        QCOMPARE(lister().back().usbSerialNumber, std::optional<std::string>("EVM-0042"));
    }
};

}  // namespace

ORV_REGISTER_TEST(BoardBehavioursTest);
#include "test_board_behaviours.moc"
