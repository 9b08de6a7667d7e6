// SPDX-License-Identifier: GPL-3.0-or-later
// A detection that finds the board still sending the block of an earlier
// program: the in-memory board as a board behaves, its input held (USB
// serial) or dropped (UART) while a block streams, on a virtual clock.

#include <QTest>
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "converter/registers.h"
#include "link/commands.h"
#include "link/detect.h"
#include "recording_prompts.h"
#include "sim/sim_bus.h"
#include "test_registry.h"

using namespace orv;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(orv::sim::BlockInput)
Q_DECLARE_METATYPE(orv::sim::Fault)

namespace {

using Clock = seams::ManualClock;

double secondsBetween(Clock::TimePoint from, Clock::TimePoint to) {
    return std::chrono::duration<double>(to - from).count();
}

// The board on COM3, another one on COM4 that a scan reaches only past COM3.
struct Bench {
    explicit Bench(sim::BlockInput input, double rate = 10.0) {
        sim::Registers registers = sim::kPowerOnRegisters;
        registers[converter::MUX] = 0x23;
        registers[converter::ADCON] = 0x23;  // gain 8
        registers[converter::DRATE] = *converter::drateOf(rate);
        evm = &bus.addEvm("COM3", {.powerOn = registers, .blockInput = input});
        bus.addEvm("COM4");
        busy.onWaiting = [this](const std::string& text) { told.push_back(text); };
    }

    // An earlier program: finds the board, asks for `count` results, takes
    // the first and ends.
    void startBlock(int count) {
        link::Link earlier({"COM3"}, bus.factory(), clock);
        QCOMPARE(link::FindEvm(earlier, prompts, 1), 1);
        sent = clock.now();
        earlier.SendFrame(link::ReadDataFrame(1, count), link::kCommandWaitMs);
        std::array<std::uint8_t, 4> item{};
        QCOMPARE(earlier.ReceiveBytes(item), link::link_status::kSuccess);
    }

    int detect(bool reset) {
        return reset ? link::DetectEvm(later, prompts, 1, busy)
                     : link::FindEvm(later, prompts, 1, busy);
    }

    QStringList messages() const {
        QStringList texts;
        for (const auto& message : prompts.messages) {
            texts << QString::fromStdString(message.text);
        }
        return texts;
    }

    Clock clock;
    sim::SimBus bus{clock};
    sim::EvmModel* evm = nullptr;
    test::RecordingPrompts prompts;
    link::Link later{{"COM3", "COM4"}, bus.factory(), clock};
    link::BusyWait busy;
    std::vector<std::string> told;
    Clock::TimePoint sent{};
};

// A stream of text, a byte a millisecond: a device that talks on its own.
class Chatter final : public link::SerialDevice {
public:
    explicit Chatter(Clock& clock) : clock_(clock) {}
    bool open(const std::string&) override { return true; }
    link::IoStatus write(std::span<const std::uint8_t>, std::chrono::milliseconds) override {
        return link::IoStatus::Ok;
    }
    link::ReadResult read(std::span<std::uint8_t> buffer,
                          std::chrono::milliseconds bound) override {
        if (bound < 1ms || buffer.empty()) {
            return {0, link::IoStatus::TimedOut};
        }
        clock_.advance(1ms);
        static constexpr std::string_view kText =
            "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
        buffer[0] = static_cast<std::uint8_t>(kText[next_++ % kText.size()]);
        return {1, link::IoStatus::Ok};
    }
    void clear() override {}
    void close() override {}
    void setLostHandler(std::function<void()>) override {}

private:
    Clock& clock_;
    std::size_t next_ = 0;
};

class BusyBoardTest : public QObject {
    Q_OBJECT
private slots:
    // The detection reads the block out, says once that it waits, and asks
    // again once the port has been quiet for a result's time at 2.5 SPS:
    // the board then answers and reads back the registers it has.
    void aBlockAnEarlierProgramStartedIsWaitedOut_data() {
        QTest::addColumn<sim::BlockInput>("input");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("reset");
        for (const bool reset : {false, true}) {
            const char* kind = reset ? "detect" : "find";
            QTest::addRow("held, 10 SPS, %s", kind) << sim::BlockInput::Held << 10.0 << 50 << reset;
            QTest::addRow("dropped, 10 SPS, %s", kind)
                << sim::BlockInput::Dropped << 10.0 << 50 << reset;
            QTest::addRow("held, 1000 SPS, %s", kind)
                << sim::BlockInput::Held << 1000.0 << 3000 << reset;
            QTest::addRow("dropped, 1000 SPS, %s", kind)
                << sim::BlockInput::Dropped << 1000.0 << 3000 << reset;
        }
    }
    void aBlockAnEarlierProgramStartedIsWaitedOut() {
        QFETCH(sim::BlockInput, input);
        QFETCH(double, rate);
        QFETCH(int, count);
        QFETCH(bool, reset);
        Bench bench(input, rate);
        bench.startBlock(count);
        QCOMPARE(bench.detect(reset), 1);
        QCOMPARE(bench.messages(), QStringList());
        QCOMPARE(bench.told, std::vector<std::string>{link::stillSendingText(link::kBusyLimit)});
        const double took = secondsBetween(bench.sent, bench.clock.now());
        const double block = count / rate;
        QVERIFY2(took >= block && took < block + 1.5, qPrintable(QString::number(took)));
        QCOMPARE(bench.later.evmType(), 1);
        for (std::uint8_t address = 0; address < sim::kPowerOnRegisters.size(); ++address) {
            const link::RegisterRead read = link::ReadRegister(bench.later, address);
            QCOMPARE(read.outcome, link::RegisterRead::Outcome::Good);
            QCOMPARE(read.value, bench.evm->registerValue(address));
        }
        QCOMPARE(bench.bus.openCount("COM4"), 0);
    }

    // A block that outlasts the limit ends the scan: the board is busy, and
    // the one message says so and how to end it, not that it is absent.
    void pastTheLimitTheBoardIsBusy_data() {
        QTest::addColumn<sim::BlockInput>("input");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("reset");
        QTest::newRow("held, 10 SPS, detect") << sim::BlockInput::Held << 10.0 << 100 << true;
        QTest::newRow("dropped, 10 SPS, find") << sim::BlockInput::Dropped << 10.0 << 100 << false;
        QTest::newRow("held, 1000 SPS, find") << sim::BlockInput::Held << 1000.0 << 10000 << false;
        QTest::newRow("dropped, 1000 SPS, detect")
            << sim::BlockInput::Dropped << 1000.0 << 10000 << true;
    }
    void pastTheLimitTheBoardIsBusy() {
        QFETCH(sim::BlockInput, input);
        QFETCH(double, rate);
        QFETCH(int, count);
        QFETCH(bool, reset);
        Bench bench(input, rate);
        bench.busy.limit = 2s;
        bench.startBlock(count);
        const Clock::TimePoint start = bench.clock.now();
        QCOMPARE(bench.detect(reset), link::kEvmBusy);
        QCOMPARE(bench.messages(), QStringList{QString::fromStdString(link::busyBoardText())});
        QCOMPARE(bench.prompts.messages[0].caption, std::string("Error"));
        QCOMPARE(bench.told, std::vector<std::string>{link::stillSendingText(2s)});
        const double took = secondsBetween(start, bench.clock.now());
        QVERIFY2(took >= 2.0 && took < 3.0, qPrintable(QString::number(took)));
        QVERIFY(!bench.later.isOpen());
        QCOMPARE(bench.later.evmType(), -1);
        QCOMPARE(bench.bus.openCount("COM4"), 0);
    }

    // A window that closes during the wait ends the scan without a word.
    void aWaitTheCallerEndsSaysNothing() {
        Bench bench(sim::BlockInput::Held);
        int asked = 0;
        bench.busy.keepWaiting = [&asked] { return ++asked < 5; };
        bench.startBlock(100);
        QCOMPARE(bench.detect(true), -1);
        QCOMPARE(asked, 5);
        QCOMPARE(bench.messages(), QStringList());
        QVERIFY(!bench.later.isOpen());
        QCOMPARE(bench.bus.openCount("COM4"), 0);
    }

    // No fixed wait: a silent port costs the handshake's read time-out, an
    // idle board answers at once.
    void aQuietPortCostsNoWait_data() {
        QTest::addColumn<bool>("board");
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("leastMs");
        QTest::addColumn<int>("mostMs");
        const int timeout = int(link::Link::kReadTimeout.count());
        QTest::newRow("silent port") << false << -1 << timeout << timeout;
        QTest::newRow("idle board") << true << 1 << 0 << 10;
    }
    void aQuietPortCostsNoWait() {
        QFETCH(bool, board);
        QFETCH(int, found);
        QFETCH(int, leastMs);
        QFETCH(int, mostMs);
        Clock clock;
        sim::SimBus bus{clock};
        if (board) {
            bus.addEvm("COM1");
        } else {
            bus.addSilentPort("COM1");
        }
        test::RecordingPrompts prompts;
        link::Link link({"COM1"}, bus.factory(), clock);
        const Clock::TimePoint start = clock.now();
        QCOMPARE(link::FindEvm(link, prompts, 1), found);
        const double took = secondsBetween(start, clock.now()) * 1000.0;
        QVERIFY2(took >= leastMs && took <= mostMs, qPrintable(QString::number(took)));
    }

    // A line that garbles the answers is no busy board: an echo of the
    // frame, a stray byte, a reply split or late past the read time-out are
    // "Can't find" within a few seconds, after two handshakes at most and no
    // reset; a reply split within the time-out is the EVM's. The scan says
    // which port it tried.
    void garbledAnswersAreNoBusyBoard_data() {
        using namespace std::chrono_literals;
        QTest::addColumn<sim::Fault>("fault");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("handshakes");
        QTest::newRow("echo") << sim::Fault{.kind = sim::FaultKind::Echo} << false << 2;
        QTest::newRow("stray byte") << sim::Fault{.kind = sim::FaultKind::StrayByte} << false << 2;
        QTest::newRow("split past the time-out")
            << sim::Fault{.kind = sim::FaultKind::Split, .delay = 1500ms} << false << 2;
        QTest::newRow("slow past the time-out")
            << sim::Fault{.kind = sim::FaultKind::Slow, .delay = 1500ms} << false << 1;
        QTest::newRow("split within the time-out")
            << sim::Fault{.kind = sim::FaultKind::Split, .delay = 600ms} << true << 1;
        QTest::newRow("wrong handshake")
            << sim::Fault{.kind = sim::FaultKind::WrongHandshake} << false << 2;
    }
    void garbledAnswersAreNoBusyBoard() {
        QFETCH(sim::Fault, fault);
        QFETCH(bool, found);
        QFETCH(int, handshakes);
        Clock clock;
        sim::SimBus bus{clock};
        sim::EvmModel& evm = bus.addEvm("COM3", {.fault = fault});
        test::RecordingPrompts prompts;
        link::Link link({"COM3"}, bus.factory(), clock);
        std::vector<std::string> told;
        link::BusyWait busy{
            .onWaiting = [&told](const std::string& text) { told.push_back(text); }};
        std::vector<link::PortTried> tried;
        const Clock::TimePoint start = clock.now();
        QCOMPARE(link::DetectEvm(link, prompts, 1, busy, &tried), found ? 1 : -1);
        QVERIFY2(clock.now() - start < 4s,
                 qPrintable(QString::number(secondsBetween(start, clock.now()))));
        QVERIFY(told.empty());
        const auto sent = [&evm](link::Command command) {
            return std::count_if(evm.frames().begin(), evm.frames().end(),
                                 [command](const link::Frame& frame) {
                                     return frame[2] == static_cast<std::uint8_t>(command);
                                 });
        };
        QCOMPARE(sent(link::Command::Handshake), handshakes);
        QCOMPARE(sent(link::Command::Reset), found ? 1 : 0);
        if (!found) {
            QCOMPARE(prompts.messages.size(), std::size_t{1});
            QCOMPARE(prompts.messages[0].text, std::string("Can't find VXR5307 !"));
            QCOMPARE(tried, (std::vector<link::PortTried>{{"COM3", true}}));
        }
    }

    // Bytes that are no results (a device talking on its own) are not
    // waited on: the port is passed over at once, as before.
    void aTalkativeDeviceIsNoBusyBoard() {
        Clock clock;
        test::RecordingPrompts prompts;
        link::Link link(
            {"ttyS0"}, [&clock] { return std::make_unique<Chatter>(clock); }, clock);
        std::vector<std::string> told;
        link::BusyWait busy{
            .onWaiting = [&told](const std::string& text) { told.push_back(text); }};
        QCOMPARE(link::FindEvm(link, prompts, 1, busy), -1);
        QCOMPARE(prompts.messages.size(), std::size_t{1});
        QCOMPARE(prompts.messages[0].text, std::string("Can't find VXR5307 !"));
        QVERIFY(told.empty());
        QVERIFY(clock.now() - Clock::TimePoint{} < 100ms);
    }
};

}  // namespace

ORV_REGISTER_TEST(BusyBoardTest);

#include "test_busy_board.moc"
