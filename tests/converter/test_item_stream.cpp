// SPDX-License-Identifier: GPL-3.0-or-later
// How a collection reads its items off a paced board: a few reads for a
// block rather than one or more for every item, never late for the block's
// last item, and a board that falls silent or goes away mid-batch reported
// at the item it failed, after its read time-out counted from that item.

#include <chrono>
#include <functional>
#include <memory>

#include "connected_evm.h"
#include "converter/collect.h"
#include "converter/item_stream.h"
#include "link/commands.h"
#include "link/link.h"
#include "sim/evm_model.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::converter;
using namespace orv::link;

Q_DECLARE_METATYPE(orv::sim::Fault)

namespace {

// A device that counts the reads made of the one it wraps.
class CountingDevice final : public SerialDevice {
public:
    CountingDevice(std::unique_ptr<SerialDevice> device, int& reads)
        : device_(std::move(device)), reads_(reads) {}
    bool open(const std::string& name) override { return device_->open(name); }
    IoStatus write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds bound) override {
        return device_->write(bytes, bound);
    }
    ReadResult read(std::span<std::uint8_t> buffer, std::chrono::milliseconds bound) override {
        ++reads_;
        return device_->read(buffer, bound);
    }
    void clear() override { device_->clear(); }
    void close() override { device_->close(); }
    void setLostHandler(std::function<void()> onLost) override {
        device_->setLostHandler(std::move(onLost));
    }

private:
    std::unique_ptr<SerialDevice> device_;
    int& reads_;
};

// A paced board at the DRATE code `drate`, behind a link that counts its
// port's reads.
struct CountedBoard {
    explicit CountedBoard(std::uint8_t drate) : evm(bus.addEvm(kPort, configAt(drate))) {
        if (!link.OpenPort(1)) {
            qFatal("the simulated EVM does not open");
        }
        link.setEvmType(1);
    }
    static sim::EvmConfig configAt(std::uint8_t drate) {
        sim::EvmConfig config;
        config.powerOn[DRATE] = drate;
        return config;
    }
    double secondsSince(seams::Clock::TimePoint start) const {
        return std::chrono::duration<double>(clock.now() - start).count();
    }

    static constexpr const char* kPort = "COM1";
    seams::ManualClock clock;
    sim::SimBus bus{clock};
    sim::EvmModel& evm;
    test::RecordingPrompts prompts;
    int reads = 0;
    Link link{{kPort},
              [this]() -> std::unique_ptr<SerialDevice> {
                  return std::make_unique<CountingDevice>(bus.factory()(), reads);
              },
              clock};
};

// Counts the items handed over, and tells each count to `onItem`; never
// stops.
class CountingView final : public CollectionView {
public:
    void showProgress(int) override {}
    bool keepGoing() override {
        ++items;
        if (onItem) {
            onItem(items);
        }
        return true;
    }
    int items = 0;
    std::function<void(int)> onItem;
};

class ItemStreamTest final : public QObject {
    Q_OBJECT
private slots:
    // The old way, one read (or more) per item, took at least `count`
    // reads; at the wire's pace a batch is about 16 ms of items (46), so a
    // block takes a small share of that; slower, an item is a batch.
    // Every item is handed over on time all the same: the block ends no
    // later than its last item's bytes, within the simulator's grain.
    void readsABlockInBatches_data() {
        QTest::addColumn<int>("drate");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("mostReads");
        QTest::newRow("30000 SPS: the wire's pace") << 0xF0 << 30000.0 << 4000 << 4000 / 8;
        QTest::newRow("15000 SPS: the wire's pace") << 0xE0 << 15000.0 << 1000 << 1000 / 8;
        QTest::newRow("1000 SPS: the rate's pace, item by item")
            << 0xA1 << 1000.0 << 100 << 4 * 100;
        QTest::newRow("10 SPS: an item a batch") << 0x23 << 10.0 << 20 << 4 * 20;
    }
    void readsABlockInBatches() {
        QFETCH(int, drate);
        QFETCH(double, rate);
        QFETCH(int, count);
        QFETCH(int, mostReads);
        CountedBoard board(static_cast<std::uint8_t>(drate));
        CountingView view;
        capture::CollectedBlock block;
        const auto start = board.clock.now();
        const int readsBefore = board.reads;
        // Up to the last item handed over: the collection then watches the
        // port after the block, which is not the stream's doing.
        int reads = 0;
        double taken = 0.0;
        view.onItem = [&](int items) {
            if (items == count) {
                reads = board.reads - readsBefore;
                taken = board.secondsSince(start);
            }
        };
        const BlockSettings settings{std::nullopt, {.gain = 1, .rateHz = rate}};
        QCOMPARE(collectBlock(board.link, board.prompts, settings, count, view, block), 0);
        QCOMPARE(view.items, count);
        QCOMPARE(block.codes().size(), std::size_t(count));
        QVERIFY2(reads <= mostReads, qPrintable(QString::number(reads)));
        // The last item's bytes: count conversions at the rate, 40 bits an
        // item on the wire, whichever is slower, and at most one conversion
        // and one item more (as the simulator starts its block).
        const double floor = std::max(count / rate, count * 40 / 115200.0);
        QVERIFY2(taken <= floor + 1.0 / rate + 40 / 115200.0 + 1e-6,
                 qPrintable(QString::number(taken, 'g', 9)));
    }

    // A board that stops mid-block is reported at the first item it did
    // not send, after a full read time-out from when that item was waited
    // for (the items before it were read ahead in batches); the items
    // before it are in the block.
    void aBoardFailingMidBatch_data() {
        QTest::addColumn<sim::Fault>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("waited");
        using sim::FaultKind;
        QTest::newRow("silent after 100")
            << sim::Fault{.kind = FaultKind::SilentAfter, .count = 100} << link_status::kReadFault
            << 1.0;
        QTest::newRow("gone after 100") << sim::Fault{.kind = FaultKind::HangUpAfter, .count = 100}
                                        << link_status::kDeviceNotConnected << 0.0;
    }
    void aBoardFailingMidBatch() {
        QFETCH(sim::Fault, fault);
        QFETCH(int, status);
        QFETCH(double, waited);
        constexpr int kCount = 1000;
        constexpr double kRate = 1000.0;
        CountedBoard board(0xA1);
        board.evm.setFault(fault);
        CountingView view;
        capture::CollectedBlock block;
        const auto start = board.clock.now();
        const BlockSettings settings{std::nullopt, {.gain = 1, .rateHz = kRate}};
        QCOMPARE(collectBlock(board.link, board.prompts, settings, kCount, view, block), status);
        QCOMPARE(view.items, 100);
        QCOMPARE(board.prompts.texts(), std::vector<std::string>{"Get item 100 failed !"});
        QVERIFY(block.empty());
        for (std::size_t k = 0; k < kCount; ++k) {
            const std::uint8_t* item = block.items.data() + 4 * k;
            const bool zero = std::all_of(item, item + 4, [](auto b) { return b == 0; });
            QCOMPARE(zero, k >= 100);
        }
        // 100 items at 1 ms each, then the wait for the 101st.
        const double taken = board.secondsSince(start);
        QVERIFY2(taken >= 0.1 + waited - 0.002 && taken <= 0.1 + waited + 0.012,
                 qPrintable(QString::number(taken, 'g', 9)));
    }

    // A board whose bytes do not come on the link's clock (the simulated
    // EVM of `--simulate` and `simulate=True`, on a clock of its own) gives
    // next to nothing during a pause: the stream stops pausing after a few
    // and reads as the bytes come, so the block costs the link's clock a
    // few batches' time, not a pause an item (3000 items were 21 s).
    void aBoardOnAnotherClockIsNotWaitedFor() {
        seams::ManualClock boardClock;
        sim::SimBus bus{boardClock};
        bus.addEvm("COM1", CountedBoard::configAt(0xF0));
        seams::ManualClock linkClock;
        Link link({"COM1"}, bus.factory(), linkClock);
        QVERIFY(link.OpenPort(1));
        link.setEvmType(1);
        test::RecordingPrompts prompts;
        CountingView view;
        capture::CollectedBlock block;
        const auto start = linkClock.now();
        const BlockSettings settings{std::nullopt, {.gain = 1, .rateHz = 30000.0}};
        QCOMPARE(collectBlock(link, prompts, settings, 3000, view, block), 0);
        QCOMPARE(block.codes().size(), std::size_t(3000));
        const auto slept = std::chrono::duration<double>(linkClock.now() - start).count();
        QVERIFY2(slept < 0.1, qPrintable(QString::number(slept)));
    }

    // The stream hands out what the port held, four bytes at a time, and
    // keeps no more than the block's bytes.
    void keepsNoMoreThanTheBlock() {
        test::ConnectedEvm board;  // instant: the whole block is there at once
        QCOMPARE(SendReadData(board.link, board.prompts, 5), 0);
        ItemStream stream(board.link, 5, 30000.0);
        std::array<std::uint8_t, 4> item{};
        QCOMPARE(stream.next(item), 0);
        QCOMPARE(stream.held(), std::size_t(16));
        for (int i = 1; i < 5; ++i) {
            QCOMPARE(stream.next(item), 0);
        }
        QCOMPARE(stream.held(), std::size_t(0));
        QCOMPARE(stream.next(item), link_status::kReadFault);
    }
};

}  // namespace

ORV_REGISTER_TEST(ItemStreamTest);
#include "test_item_stream.moc"
