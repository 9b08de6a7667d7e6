// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a board that went away again by its adapter's USB identity: the
// port it comes back on, the handshake alone, and how long it is waited for.

#include <QTest>
#include <optional>

#include "link/reconnect.h"
#include "sim/sim_bus.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::link;
using namespace std::chrono_literals;

namespace {

constexpr std::uint16_t kVendor = 0x0451;
constexpr std::uint16_t kProduct = 0xBC01;

struct Identity {
    std::uint16_t vendor = kVendor;
    std::uint16_t product = kProduct;
    std::optional<std::string> serial;
};

}  // namespace

Q_DECLARE_METATYPE(Identity)
Q_DECLARE_METATYPE(std::optional<Identity>)

namespace {

// The board was on ttyUSB0 (0451:BC01, serial EVM-0042), which is gone; the
// system lists ttyACM0 (another adapter, always there, answering too) and
// ttyUSB1, where a board comes back with `back`'s identity, or none.
struct Replug {
    explicit Replug(const std::optional<Identity>& back) {
        bus.addEvm("/dev/ttyACM0");
        bus.setUsbIdentity("/dev/ttyACM0", 0x2341, 0x0043, "ACM-1");
        home = {.name = "/dev/ttyUSB0",
                .usbVendorId = kVendor,
                .usbProductId = kProduct,
                .usbSerialNumber = "EVM-0042"};
        back_ = back;
    }

    // The board of ttyUSB1 appears.
    sim::EvmModel& plugBack() {
        sim::EvmModel& model = bus.addEvm("/dev/ttyUSB1");
        if (back_) {
            bus.setUsbIdentity("/dev/ttyUSB1", back_->vendor, back_->product, back_->serial);
        }
        return model;
    }

    seams::ManualClock clock;
    sim::SimBus bus{clock};
    Link link{bus.lister(), bus.factory(), clock};
    PortInfo home;
    std::optional<Identity> back_;
};

class ReconnectTest final : public QObject {
    Q_OBJECT
private slots:
    // Only a port of the same adapter is opened, with the handshake alone:
    // the converter keeps its settings, and another board answering on
    // another adapter is left alone.
    void opensTheSameAdapterOnly_data() {
        QTest::addColumn<std::optional<Identity>>("back");
        QTest::addColumn<bool>("found");
        QTest::newRow("the same adapter") << std::optional(Identity{.serial = "EVM-0042"}) << true;
        QTest::newRow("another unit of that product")
            << std::optional(Identity{.serial = "EVM-0043"}) << false;
        QTest::newRow("that product without a serial number") << std::optional(Identity{}) << false;
        QTest::newRow("another product")
            << std::optional(Identity{.product = 0xBC02, .serial = "EVM-0042"}) << false;
        QTest::newRow("no identity") << std::optional<Identity>() << false;
    }
    void opensTheSameAdapterOnly() {
        QFETCH(std::optional<Identity>, back);
        QFETCH(bool, found);
        Replug replug(back);
        sim::EvmModel& board = replug.plugBack();
        const int port = reopenEvm(replug.link, replug.home, 1);
        QCOMPARE(port > 0, found);
        QCOMPARE(replug.link.isOpen(), found);
        QCOMPARE(replug.bus.openCount("/dev/ttyACM0"), 0);
        if (found) {
            QCOMPARE(replug.link.portDisplayName(port), std::string("ttyUSB1"));
            QCOMPARE(replug.link.evmType(), 1);
            QCOMPARE(board.frames(), (std::vector<Frame>{CommandFrame(1, Command::Handshake)}));
        } else {
            QCOMPARE(replug.bus.openCount("/dev/ttyUSB1"), 0);
        }
    }

    // A port known by its name alone is never looked for: nothing is listed
    // or opened, however long the wait.
    void aPortWithoutIdentityIsNotLookedFor() {
        Replug replug(Identity{.serial = "EVM-0042"});
        replug.plugBack();
        const auto started = replug.clock.now();
        QCOMPARE(awaitEvm(replug.link, {.name = "/dev/ttyUSB0"}, 1, 60s, {}), -1);
        QCOMPARE(replug.link.portCount(), 0);
        QCOMPARE(replug.bus.openCount("/dev/ttyUSB1"), 0);
        QCOMPARE(replug.clock.now(), started);
    }

    // The wait looks at the list once a poll interval on the link's clock,
    // until the board answers, the limit passes, or the caller ends it; a
    // board that answers wrongly is tried again at the next look.
    void waitsForTheBoard_data() {
        QTest::addColumn<int>("backAfterMs");  // -1: never
        QTest::addColumn<int>("stopAtLook");   // 0: never
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("waitedMs");
        QTest::newRow("back at once") << 0 << 0 << true << 0;
        QTest::newRow("back after 2.5 s") << 2500 << 0 << true << 3000;
        QTest::newRow("back just in time") << 60000 << 0 << true << 60000;
        QTest::newRow("back too late") << 60001 << 0 << false << 60000;
        QTest::newRow("never back") << -1 << 0 << false << 60000;
        QTest::newRow("stopped at the third look") << 10000 << 3 << false << 2000;
    }
    void waitsForTheBoard() {
        QFETCH(int, backAfterMs);
        QFETCH(int, stopAtLook);
        QFETCH(bool, found);
        QFETCH(int, waitedMs);
        seams::ManualClock clock;
        sim::SimBus bus{clock};
        const auto backAt = clock.now() + std::chrono::milliseconds(backAfterMs);
        bool back = false;
        Link link(
            [&] {
                if (backAfterMs >= 0 && !back && clock.now() >= backAt) {
                    back = true;
                    bus.addEvm("/dev/ttyUSB1");
                    bus.setUsbIdentity("/dev/ttyUSB1", kVendor, kProduct);
                }
                return bus.ports();
            },
            bus.factory(), clock);
        int looks = 0;
        const int port = awaitEvm(
            link, {.name = "/dev/ttyUSB0", .usbVendorId = kVendor, .usbProductId = kProduct}, 1,
            60s, [&] { return ++looks != stopAtLook; });
        QCOMPARE(port > 0, found);
        // A board found took its handshake on the paced wire besides.
        const auto waited = clock.now() - seams::Clock::TimePoint{};
        QVERIFY(waited >= std::chrono::milliseconds(waitedMs));
        QVERIFY(waited < std::chrono::milliseconds(waitedMs) + (found ? 10ms : 1ms));
    }

    // A handshake not answered plainly (a board still starting) closes the
    // port, and the next look tries it again.
    void triesABoardThatDidNotAnswerAgain() {
        Replug replug(Identity{.serial = "EVM-0042"});
        sim::EvmModel& board = replug.plugBack();
        board.setFault({.kind = sim::FaultKind::WrongHandshake});
        QCOMPARE(reopenEvm(replug.link, replug.home, 1), -1);
        QVERIFY(!replug.link.isOpen());
        board.setFault({});
        QVERIFY(reopenEvm(replug.link, replug.home, 1) > 0);
        QCOMPARE(replug.bus.openCount("/dev/ttyUSB1"), 2);
    }
};

}  // namespace

ORV_REGISTER_TEST(ReconnectTest);
#include "test_reconnect.moc"
