// SPDX-License-Identifier: GPL-3.0-or-later
// The collection of a block over the link, against the in-memory simulated
// EVM: the one frame it sends, the block it gives and what the block
// records, every way a board can end a block early, and the least time a
// collection takes.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>

#include "connected_evm.h"
#include "converter/collect.h"
#include "converter/register_io.h"
#include "converter/samples.h"
#include "link/link.h"
#include "sim/evm_model.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::capture;
using namespace orv::converter;
using namespace orv::link;
using test::ConnectedEvm;

Q_DECLARE_METATYPE(orv::sim::Fault)
Q_DECLARE_METATYPE(orv::sim::BlockInput)

namespace {

// AIN0 at `volts` against AIN1 at 0 V, which the power-on MUX reads.
sim::EvmConfig dcInput(double volts) {
    sim::EvmConfig config;
    config.inputs[0] = sim::AnalogInput{.volts = volts};
    config.inputs[1] = sim::AnalogInput{.volts = 0.0};
    return config;
}

// Records the progress and the wait shown; ends the collection at once
// after result `stopAfter`, or asks it to stop after result `askStopAfter`
// (each from 1, counting the results a wait discards; 0: never).
class RecordingView final : public CollectionView {
public:
    void showProgress(int position) override { positions.push_back(position); }
    bool keepGoing() override { return ++items != stopAfter; }
    bool stopAsked() override { return items == askStopAfter; }
    void showWaiting(int resultsLeft, double secondsLeft) override {
        waits.push_back({resultsLeft, secondsLeft});
    }

    struct Wait {
        int results;
        double seconds;
    };
    std::vector<int> positions;
    std::vector<Wait> waits;
    int items = 0;
    int stopAfter = 0;
    int askStopAfter = 0;
};

// A paced board of this kind at this data rate.
sim::EvmConfig boardAt(sim::BlockInput input, std::uint8_t drate) {
    sim::EvmConfig config;
    config.blockInput = input;
    config.powerOn[DRATE] = drate;
    return config;
}

QByteArray bytesOf(const Frame& frame) {
    return QByteArray(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size()));
}

class CollectTest final : public QObject {
    Q_OBJECT
private slots:
    // One data command carries the count, high byte first, and nothing else
    // is sent; the block holds that many codes and four bytes for each.
    void sendsOneDataCommand_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("1") << 1 << QByteArray::fromHex("55010F0001EF");
        QTest::newRow("45") << 45 << QByteArray::fromHex("55010F002DC3");
        QTest::newRow("300: both bytes") << 300 << QByteArray::fromHex("55010F012CC3");
        QTest::newRow("65535") << 65535 << QByteArray::fromHex("55010FFFFFF2");
    }
    void sendsOneDataCommand() {
        QFETCH(int, count);
        QFETCH(QByteArray, frame);
        ConnectedEvm board;
        RecordingView view;
        CollectedBlock block;
        QCOMPARE(collectBlock(board.link, board.prompts, {}, count, view, block), 0);
        QCOMPARE(board.evm.frames().size(), std::size_t(1));
        QCOMPARE(bytesOf(board.evm.frames()[0]), frame);
        QCOMPARE(block.codes().size(), std::size_t(count));
        QCOMPARE(block.items.size(), std::size_t(4 * count));
        QVERIFY(board.prompts.messages.empty());
        // The bar runs up to full once every item is in, and is emptied.
        QCOMPARE(view.positions.front(), 0);
        QCOMPARE(view.positions.back(), 0);
        QCOMPARE(*std::max_element(view.positions.begin(), view.positions.end()), 101);
    }

    // The items are the board's, byte for byte (a second model of the same
    // board, sent the same frame, answers them), and the codes are the
    // converter's results for a DC input: V × 2^23 / 5 V plus the 20 µV
    // offset, times FSC / exactFSC at power-on (0x455A3E / 0x4561C4), within
    // the noise of a mean of 2000 results at 30000 SPS (0.8 codes).
    void givesTheBoardsResults_data() {
        QTest::addColumn<double>("volts");
        QTest::addColumn<double>("mean");
        QTest::newRow("0 V: the offset alone") << 0.0 << 33.54;
        QTest::newRow("+1 V") << 1.0 << 1677044.50;
        QTest::newRow("-1 V: sign extended") << -1.0 << -1676977.42;
        QTest::newRow("-2.4 V") << -2.4 << -4024792.76;
    }
    void givesTheBoardsResults() {
        QFETCH(double, volts);
        QFETCH(double, mean);
        constexpr int kCount = 2000;
        ConnectedEvm board(dcInput(volts));
        RecordingView view;
        CollectedBlock block;
        QCOMPARE(collectBlock(board.link, board.prompts, {}, kCount, view, block), 0);

        sim::EvmModel twin(dcInput(volts));
        const Frame frame = ReadDataFrame(1, kCount);
        const std::vector<sim::Reaction> answer = twin.receive(frame);
        QCOMPARE(answer.size(), std::size_t(1));
        QVERIFY(block.items == answer[0].bytes);

        const double sum = std::accumulate(block.codes().begin(), block.codes().end(), 0.0);
        QVERIFY2(std::abs(sum / kCount - mean) < 5.0, qPrintable(QString::number(sum / kCount)));
        const auto [low, high] = std::minmax_element(block.codes().begin(), block.codes().end());
        QVERIFY(*high - *low < 400);  // ±5 standard deviations of 36.6 codes
    }

    // The block records what it was collected with: the settings given, its
    // start (UTC to the millisecond, local, steady) taken before the data
    // command, and the open port's name; no tool.
    void recordsWhatItWasCollectedWith() {
        ConnectedEvm board({}, sim::Wire::Paced);
        board.clock.setUtcTime({2026, 12, 11, 13, 5, 9, 250});
        board.clock.setLocalTime({2026, 12, 11, 14, 5, 9, 250});
        board.clock.advance(std::chrono::hours(5));
        const seams::Clock::TimePoint before = board.clock.now();
        const RegisterImage image{0x30, 0x23, 0x25, 0x82, 0xE1, 0, 0, 0, 0x3E, 0x5A, 0x45};
        RecordingView view;
        CollectedBlock block;
        QCOMPARE(collectBlock(board.link, board.prompts, settingsOf(image, 4.096), 10, view, block),
                 0);
        QVERIFY(board.clock.now() > before);
        QVERIFY(block.startedAt == before);
        const CaptureInfo& info = block.capture.info;
        QVERIFY(info.created);
        QCOMPARE(info.created->millisecond, 250);
        QCOMPARE(info.created->hour, 13);
        QCOMPARE(block.startedLocal.hour, 14);
        QCOMPARE(info.port, std::string(ConnectedEvm::kPort));
        QVERIFY(info.registers == std::optional(image));
        QCOMPARE(info.scale.gain, 32);
        QCOMPARE(info.scale.rateHz, std::optional(100.0));
        QCOMPARE(info.scale.vref, 4.096);
        QVERIFY(info.tool.empty());
    }

    // However a block ends early it gives no codes; its items keep what
    // arrived, zero after; the board's failure is told once, a stop is not.
    void aBlockEndedEarly_data() {
        QTest::addColumn<sim::Fault>("fault");
        QTest::addColumn<int>("stopAfter");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("itemsArrived");
        using sim::FaultKind;
        QTest::newRow("silent after 10")
            << sim::Fault{.kind = FaultKind::SilentAfter, .count = 10} << 0
            << link_status::kReadFault << "Get item 10 failed !" << 10;
        QTest::newRow("unplugged after 5")
            << sim::Fault{.kind = FaultKind::HangUpAfter, .count = 5} << 0
            << link_status::kDeviceNotConnected << "Get item 5 failed !" << 5;
        QTest::newRow("bad check bytes at 3 and 7")
            << sim::Fault{.kind = FaultKind::BadChecksum, .items = {3, 7}} << 0
            << link_status::kInvalidData << "The checksum of item 3 is invalid !" << 45;
        QTest::newRow("stopped after 7") << sim::Fault{} << 7 << kCollectionStopped << "" << 7;
    }
    void aBlockEndedEarly() {
        QFETCH(sim::Fault, fault);
        QFETCH(int, stopAfter);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(int, itemsArrived);
        ConnectedEvm board(dcInput(1.0));
        board.evm.setFault(fault);
        RecordingView view;
        view.stopAfter = stopAfter;
        CollectedBlock block;
        block.capture.codes = {1, 2, 3};  // a block before, whose buffers are reused
        QCOMPARE(collectBlock(board.link, board.prompts, {}, 45, view, block), status);
        QVERIFY(block.empty());
        QCOMPARE(block.items.size(), std::size_t(180));
        // At +1 V every result's high byte is 0x19.
        for (std::size_t k = 0; k < 45; ++k) {
            const std::uint8_t* item = block.items.data() + 4 * k;
            const bool zero = std::all_of(item, item + 4, [](auto b) { return b == 0; });
            QCOMPARE(zero, k >= std::size_t(itemsArrived));
            QVERIFY(zero || item[0] == 0x19);
        }
        if (message.isEmpty()) {
            QVERIFY(board.prompts.messages.empty());
        } else {
            QCOMPARE(board.prompts.texts(), std::vector<std::string>{message.toStdString()});
            QCOMPARE(board.prompts.messages[0].caption, std::string("Error !"));
        }
    }

    // A block of the wrong length gives no codes, says why once, and leaves
    // the port quiet for the next command. An item sent twice shifts the
    // block by one: its true last item comes one item's time after the one
    // taken for the last (0.4 s at 2.5 SPS, the wire's 0.35 ms at 30000
    // SPS). A byte dropped leaves the last item short.
    void aBlockOfTheWrongLength_data() {
        QTest::addColumn<sim::Fault>("fault");
        QTest::addColumn<int>("drate");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        using sim::FaultKind;
        const QString more = kMoreThanTheBlock;
        QTest::newRow("item 3 twice, 2.5 SPS")
            << sim::Fault{.kind = FaultKind::DuplicateItem, .items = {3}} << 0x03 << 8
            << link_status::kInvalidData << more;
        QTest::newRow("the last item twice, 2.5 SPS")
            << sim::Fault{.kind = FaultKind::DuplicateItem, .items = {7}} << 0x03 << 8
            << link_status::kInvalidData << more;
        QTest::newRow("item 0 twice, 30000 SPS")
            << sim::Fault{.kind = FaultKind::DuplicateItem, .items = {0}} << 0xF0 << 500
            << link_status::kInvalidData << more;
        QTest::newRow("item 3 a byte short, 2.5 SPS")
            << sim::Fault{.kind = FaultKind::DroppedByte, .items = {3}} << 0x03 << 8
            << link_status::kReadFault << "Get item 7 failed !";
        QTest::newRow("the last item a byte short, 30000 SPS")
            << sim::Fault{.kind = FaultKind::DroppedByte, .items = {499}} << 0xF0 << 500
            << link_status::kReadFault << "Get item 499 failed !";
    }
    void aBlockOfTheWrongLength() {
        QFETCH(sim::Fault, fault);
        QFETCH(int, drate);
        QFETCH(int, count);
        QFETCH(int, status);
        QFETCH(QString, message);
        const sim::EvmConfig config = boardAt(sim::BlockInput::Held, std::uint8_t(drate));
        ConnectedEvm board(config, sim::Wire::Paced);
        board.evm.setFault(fault);
        RecordingView view;
        CollectedBlock block;
        block.capture.codes = {1, 2, 3};  // a block before, whose buffers are reused
        const BlockSettings settings = settingsOf(config.powerOn);
        QCOMPARE(collectBlock(board.link, board.prompts, settings, count, view, block), status);
        QVERIFY(block.empty());
        QCOMPARE(board.prompts.texts(), std::vector<std::string>{message.toStdString()});
        QCOMPARE(board.prompts.messages[0].caption, std::string("Error !"));
        QCOMPARE(view.positions.back(), 0);

        board.evm.setFault({});
        RegisterImage image{};
        QVERIFY(readRegisters(board.link, board.prompts, image));
        QVERIFY(image == config.powerOn);
        QCOMPARE(board.prompts.messages.size(), std::size_t(1));
    }

    // Stopped after result k, a board streams the rest of its block
    // whatever the host does: the collection reads and discards it, counting
    // the wait down to none, and only then returns; the very next command is
    // answered, on a board that holds what arrives meanwhile and on one that
    // drops it, at a slow rate and at a fast one.
    void aStoppedBlockIsWaitedOut_data() {
        QTest::addColumn<sim::BlockInput>("input");
        QTest::addColumn<int>("drate");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("stopAt");
        QTest::addColumn<QString>("firstWait");
        using sim::BlockInput;
        const QString waiting = "Waiting for the EVM to finish the block: ";
        QTest::newRow("held, 10 SPS")
            << BlockInput::Held << 0x23 << 10.0 << 40 << 5 << waiting + "35 results, about 4 s";
        QTest::newRow("dropped, 10 SPS")
            << BlockInput::Dropped << 0x23 << 10.0 << 40 << 5 << waiting + "35 results, about 4 s";
        QTest::newRow("held, 1000 SPS") << BlockInput::Held << 0xA1 << 1000.0 << 3000 << 100
                                        << waiting + "2900 results, about 3 s";
        QTest::newRow("dropped, 1000 SPS") << BlockInput::Dropped << 0xA1 << 1000.0 << 3000 << 100
                                           << waiting + "2900 results, about 3 s";
    }
    void aStoppedBlockIsWaitedOut() {
        QFETCH(sim::BlockInput, input);
        QFETCH(int, drate);
        QFETCH(double, rate);
        QFETCH(int, count);
        QFETCH(int, stopAt);
        QFETCH(QString, firstWait);
        const sim::EvmConfig config = boardAt(input, static_cast<std::uint8_t>(drate));
        ConnectedEvm board(config, sim::Wire::Paced);
        RecordingView view;
        view.askStopAfter = stopAt;
        CollectedBlock block;
        const seams::Clock::TimePoint start = board.clock.now();
        const BlockSettings settings{std::nullopt, {.gain = 1, .rateHz = rate}};
        QCOMPARE(collectBlock(board.link, board.prompts, settings, count, view, block),
                 kCollectionStopped);
        QVERIFY(block.empty());
        QCOMPARE(view.items, count);
        const double taken = std::chrono::duration<double>(board.clock.now() - start).count();
        QVERIFY2(taken >= collectionSeconds(count, rate) - wireSeconds(1.0),
                 qPrintable(QString::number(taken)));

        const int left = count - stopAt;
        QCOMPARE(view.waits.size(), std::size_t(left + 1));
        QCOMPARE(QString::fromStdString(
                     waitingText(view.waits.front().results, view.waits.front().seconds)),
                 firstWait);
        for (int k = 0; k <= left; ++k) {
            QCOMPARE(view.waits[std::size_t(k)].results, left - k);
            QCOMPARE(view.waits[std::size_t(k)].seconds, collectionSeconds(left - k, rate));
        }

        RegisterImage image{};
        QVERIFY(readRegisters(board.link, board.prompts, image));
        QVERIFY(image == config.powerOn);
        QVERIFY(board.prompts.messages.empty());
    }

    // A view that must end now (its window closing) ends the wait at once:
    // nothing is read after it said so.
    void endingNowEndsTheWait() {
        constexpr double kRate = 10.0;
        ConnectedEvm board(boardAt(sim::BlockInput::Held, 0x23), sim::Wire::Paced);
        RecordingView view;
        view.askStopAfter = 5;
        view.stopAfter = 8;
        CollectedBlock block;
        const seams::Clock::TimePoint start = board.clock.now();
        const BlockSettings settings{std::nullopt, {.gain = 1, .rateHz = kRate}};
        QCOMPARE(collectBlock(board.link, board.prompts, settings, 40, view, block),
                 kCollectionStopped);
        QCOMPARE(view.items, 8);
        QCOMPARE(view.waits.size(), std::size_t(3));
        const double taken = std::chrono::duration<double>(board.clock.now() - start).count();
        QVERIFY2(taken < collectionSeconds(9, kRate), qPrintable(QString::number(taken)));
        QVERIFY(board.prompts.messages.empty());
    }

    // The least time of a collection: the data rate or the wire (4 bytes of
    // ten bits at 115200 baud each), whichever is slower; at 2880 SPS they
    // agree. A paced board takes it: at most one conversion and one item's
    // bytes more, and one byte's time less (the simulator hands a byte over
    // as it starts on the wire); the collection then watches the port after
    // the last item.
    void takesTheDataRateOrTheWire_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("drate");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("seconds");
        QTest::newRow("65535 at 30000 SPS: the wire")
            << 65535 << 0xF0 << 30000.0 << 65535 * 4 * 10 / 115200.0;
        QTest::newRow("1000 at 15000 SPS: the wire")
            << 1000 << 0xE0 << 15000.0 << 1000 * 4 * 10 / 115200.0;
        QTest::newRow("256 at 10 SPS: the rate") << 256 << 0x23 << 10.0 << 25.6;
        QTest::newRow("100 at 2.5 SPS: the rate") << 100 << 0x03 << 2.5 << 40.0;
        QTest::newRow("1 at 2880 SPS: both") << 1 << -1 << 2880.0 << 1 / 2880.0;
    }
    void takesTheDataRateOrTheWire() {
        QFETCH(int, count);
        QFETCH(int, drate);
        QFETCH(double, rate);
        QFETCH(double, seconds);
        QVERIFY(std::abs(collectionSeconds(count, rate) - seconds) < 1e-9 * seconds);
        if (drate < 0) {
            return;  // no such data rate on the board
        }
        sim::EvmConfig config;
        config.powerOn[DRATE] = static_cast<std::uint8_t>(drate);
        ConnectedEvm board(config, sim::Wire::Paced);
        RecordingView view;
        CollectedBlock block;
        const seams::Clock::TimePoint start = board.clock.now();
        QCOMPARE(collectBlock(board.link, board.prompts, {}, count, view, block), 0);
        const double taken = std::chrono::duration<double>(board.clock.now() - start).count();
        // and the watch for bytes after the last item.
        const double slack = 1.0 / rate + wireSeconds(4.0) + 1e-6 +
                             std::chrono::duration<double>(afterBlockWatch(rate)).count();
        QVERIFY2(taken >= seconds - wireSeconds(1.0) && taken <= seconds + slack,
                 qPrintable(QString::number(taken, 'g', 9)));
    }
};

}  // namespace

ORV_REGISTER_TEST(CollectTest);
#include "test_collect.moc"
