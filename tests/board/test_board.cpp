// SPDX-License-Identifier: GPL-3.0-or-later
// A short suite against a real board on the port ORVELLIN_TEST_PORT names
// (ORVELLIN_TEST_PORT=/dev/ttyUSB0 scripts/test.sh): detection, a register
// round trip, a short collection, a self calibration and a stop that waits
// the block out, through the serial code the command line uses. Without the
// variable every test skips, saying why; "simulated" runs them against
// orvellin-evm-sim on a pseudo-terminal. The registers found at the start
// are written back after each test.
#include <QTest>
#include <memory>
#include <optional>

#include "converter/collect.h"
#include "converter/register_io.h"
#include "converter/registers.h"
#include "converter/settling.h"
#include "link/commands.h"
#include "link/detect.h"
#include "link/link.h"
#include "recording_prompts.h"
#include "seams/clock.h"
#include "serial_port/serial_port_device.h"
#include "sim_process.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::converter;

namespace {

constexpr int kEvmType = 1;

// A collection that asks to stop after `stopAfter` results and records what
// it shows while the rest streams.
class StoppingView final : public CollectionView {
public:
    explicit StoppingView(int stopAfter) : stopAfter_(stopAfter) {}
    void showProgress(int) override {}
    bool keepGoing() override {
        ++seen_;
        return true;
    }
    bool stopAsked() override { return seen_ >= stopAfter_; }
    void showWaiting(int resultsLeft, double) override { waitingShown.push_back(resultsLeft); }

    std::vector<int> waitingShown;

private:
    int stopAfter_;
    int seen_ = 0;
};

class QuietView final : public CollectionView {
public:
    void showProgress(int) override {}
    bool keepGoing() override { return true; }
};

std::vector<RegisterWrite> settingsWrites(std::uint8_t mux, int gainCode, std::uint8_t drate,
                                          const RegisterImage& found) {
    return {{MUX, mux}, {ADCON, withGain(found[ADCON], gainCode)}, {DRATE, drate}};
}

class BoardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        const QString port = qEnvironmentVariable("ORVELLIN_TEST_PORT");
        if (port.isEmpty()) {
            QSKIP(
                "ORVELLIN_TEST_PORT is not set: these tests need a board on a serial port "
                "(ORVELLIN_TEST_PORT=/dev/ttyUSB0 scripts/test.sh)");
        }
        std::string name = port.toStdString();
        if (port == QLatin1String("simulated")) {
            simulator_ = std::make_unique<test::SimProcess>();
            QVERIFY2(!simulator_->path().isEmpty(), "orvellin-evm-sim did not start");
            name = simulator_->port();
        }
        link_ = std::make_unique<link::Link>(
            std::vector<std::string>{name},
            [] { return std::make_unique<serial_port::SerialPortDevice>(); }, clock_);
        QCOMPARE(link::FindEvm(*link_, prompts_, kEvmType), 1);
        RegisterImage image{};
        QVERIFY(readRegisters(*link_, prompts_, image));
        found_ = image;
    }

    // What a test changed is written back, OFC and FSC included.
    void cleanup() {
        if (!link_ || !found_) {
            return;
        }
        std::vector<RegisterWrite> writes;
        for (std::uint8_t address = MUX; address < kRegisterCount; ++address) {
            writes.push_back({address, (*found_)[address]});
        }
        QCOMPARE(writeRegisters(*link_, prompts_, writes), writes.size());
        QVERIFY(prompts_.messages.empty());
    }

    // The handshake and the reset answer; the reset leaves the power-on
    // registers, which read back whole.
    void detects() {
        link_->ClosePort();
        QCOMPARE(link::DetectEvm(*link_, prompts_, kEvmType), 1);
        RegisterImage image{};
        QVERIFY(readRegisters(*link_, prompts_, image));
        QVERIFY(prompts_.messages.empty());
    }

    void registersRoundTrip() {
        const auto writes = settingsWrites(0x23, 3, 0x82, *found_);  // AIN2-AIN3, gain 8, 100 SPS
        QCOMPARE(writeRegisters(*link_, prompts_, writes), writes.size());
        RegisterImage image{};
        QVERIFY(readRegisters(*link_, prompts_, image));
        for (const RegisterWrite& write : writes) {
            QCOMPARE(image[write.address], write.value);
        }
    }

    // Every result's check byte holds at 10 and at 1000 SPS.
    void collects_data() {
        QTest::addColumn<int>("drate");
        QTest::addColumn<int>("count");
        QTest::newRow("10 SPS") << 0x23 << 12;
        QTest::newRow("1000 SPS") << 0xA1 << 500;
    }
    void collects() {
        QFETCH(int, drate);
        QFETCH(int, count);
        const auto writes = settingsWrites(0x23, 0, std::uint8_t(drate), *found_);
        QCOMPARE(writeRegisters(*link_, prompts_, writes), writes.size());
        RegisterImage image{};
        QVERIFY(readRegisters(*link_, prompts_, image));
        QuietView view;
        capture::CollectedBlock block;
        QCOMPARE(collectBlock(*link_, prompts_, settingsOf(image), count, view, block), 0);
        QCOMPARE(block.codes().size(), std::size_t(count));
        QVERIFY(prompts_.messages.empty());
    }

    // The self calibration answers, and a collection right after the wait
    // the tool allows it, at the slowest rate (3.2 s of calibrating), gets
    // its first result within the read time-out.
    void selfCalibrates() {
        const auto writes = settingsWrites(0x23, 0, 0x03, *found_);  // 2.5 SPS
        QCOMPARE(writeRegisters(*link_, prompts_, writes), writes.size());
        RegisterImage image{};
        QVERIFY(readRegisters(*link_, prompts_, image));
        const auto sent = clock_.now();
        QCOMPARE(link::SelfCalibrate(*link_, clock_, prompts_), link::SelfCalibration::Answered);
        QVERIFY(awaitCalibration(clock_, sent, Calibration::Self, 2.5));
        QuietView view;
        capture::CollectedBlock block;
        QCOMPARE(collectBlock(*link_, prompts_, settingsOf(image), 3, view, block), 0);
        QVERIFY(prompts_.messages.empty());
    }

    // Stopped after 20 of 300 results at 100 SPS, the collection reads the
    // rest, and the board answers the next command at once.
    void stopWaitsTheBlockOut() {
        const auto writes = settingsWrites(0x23, 0, 0x82, *found_);
        QCOMPARE(writeRegisters(*link_, prompts_, writes), writes.size());
        RegisterImage image{};
        QVERIFY(readRegisters(*link_, prompts_, image));
        StoppingView view(20);
        capture::CollectedBlock block;
        QCOMPARE(collectBlock(*link_, prompts_, settingsOf(image), 300, view, block),
                 kCollectionStopped);
        QVERIFY(!view.waitingShown.empty());
        QCOMPARE(view.waitingShown.front(), 280);
        QCOMPARE(view.waitingShown.back(), 0);
        RegisterImage after{};
        QVERIFY(readRegisters(*link_, prompts_, after));
        QCOMPARE(after, image);
        QVERIFY(prompts_.messages.empty());
    }

    void cleanupTestCase() {
        if (link_) {
            link_->ClosePort();
        }
    }

private:
    std::unique_ptr<test::SimProcess> simulator_;
    seams::SystemClock clock_;
    test::RecordingPrompts prompts_;
    std::unique_ptr<link::Link> link_;
    std::optional<RegisterImage> found_;
};

}  // namespace

ORV_REGISTER_TEST(BoardTest);
#include "test_board.moc"
