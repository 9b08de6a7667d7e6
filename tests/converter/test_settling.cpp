// SPDX-License-Identifier: GPL-3.0-or-later
// The settling the tool counts on, against the simulated board with its
// board behaviours (paced wire, filter settling, calibration time): the
// results dropped after a change leave figures a block long after the
// change gives, and one fewer does not; a calibration is waited out, so
// that the next block starts at once.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>
#include <vector>

#include "connected_evm.h"
#include "converter/collect.h"
#include "converter/register_io.h"
#include "converter/registers.h"
#include "converter/samples.h"
#include "converter/settling.h"
#include "link/commands.h"
#include "test_registry.h"

using namespace orv;
using namespace orv::converter;
using namespace orv::link;
using test::ConnectedEvm;

Q_DECLARE_METATYPE(orv::converter::RegisterWrite)
Q_DECLARE_METATYPE(orv::converter::Calibration)

namespace {

constexpr std::uint8_t kAin4 = 0x48;  // AIN4 (1.0 V) against AINCOM (0 V)
constexpr std::uint8_t kAin5 = 0x58;  // AIN5 (0.5 V) against AINCOM

// Mean and population standard deviation, in codes.
struct Figures {
    double mean = 0.0;
    double rms = 0.0;
};

Figures figuresOf(const std::vector<std::int32_t>& codes) {
    const double n = static_cast<double>(codes.size());
    const double mean = std::accumulate(codes.begin(), codes.end(), 0.0) / n;
    double squares = 0.0;
    for (const std::int32_t code : codes) {
        squares += (code - mean) * (code - mean);
    }
    return {mean, std::sqrt(squares / n)};
}

// The positions a collection shows, in order.
class ProgressRecord final : public CollectionView {
public:
    void showProgress(int position) override { positions.push_back(position); }
    bool keepGoing() override { return true; }
    std::vector<int> positions;
};

class QuietView final : public CollectionView {
public:
    void showProgress(int) override {}
    bool keepGoing() override { return true; }
};

// A board at `rateSps` reading `mux` at `gainCode`, settled, as a board
// with its behaviours on is at power-on.
sim::EvmConfig boardAt(double rateSps, std::uint8_t mux, int gainCode) {
    sim::EvmConfig config;
    config.powerOn[MUX] = mux;
    config.powerOn[ADCON] = withGain(config.powerOn[ADCON], gainCode);
    config.powerOn[DRATE] = drateOf(rateSps).value_or(0);
    return config;
}

// The calibration's frame and the wait for it, as everything that
// calibrates and then collects does it.
void calibrateAndWait(ConnectedEvm& board, Calibration kind, double rateSps) {
    const seams::Clock::TimePoint sent = board.clock.now();
    const bool answered =
        kind == Calibration::Self
            ? SelfCalibrate(board.link, board.clock, board.prompts) == SelfCalibration::Answered
            : Calibrate(board.link, board.prompts, Command::SelfOffsetCal);
    QVERIFY(answered);
    awaitCalibration(board.clock, sent, kind, rateSps);
}

class SettlingTest final : public QObject {
    Q_OBJECT
private slots:
    // A step in the input (the MUX from AIN4 at 1.0 V to AIN5 at 0.5 V, or
    // the gain from 1 to 4 on AIN5), then a block: with the settling
    // results dropped its mean and RMS noise are those of a block taken
    // after it, within the noise; with one result fewer dropped, a blend
    // of the old input stays in and the mean is off by far more than the
    // noise (a quarter of the step over the block), the RMS many times
    // the noise. The settling counts from the data command on this board,
    // so a calibration and its wait between the change and the block
    // change nothing.
    void dropsEveryResultTheChangeBlends_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<std::uint8_t>("mux");
        QTest::addColumn<int>("gainCode");
        QTest::addColumn<RegisterWrite>("change");
        QTest::addColumn<bool>("calibrateBetween");
        for (const double rate : {10.0, 1000.0}) {
            QTest::addRow("MUX step at %g SPS", rate)
                << rate << kAin4 << 0 << RegisterWrite{MUX, kAin5} << false;
            QTest::addRow("gain step at %g SPS", rate)
                << rate << kAin5 << 0
                << RegisterWrite{ADCON, withGain(sim::kPowerOnRegisters[ADCON], 2)} << false;
            QTest::addRow("MUX step, calibrated before the block, at %g SPS", rate)
                << rate << kAin4 << 0 << RegisterWrite{MUX, kAin5} << true;
        }
    }
    void dropsEveryResultTheChangeBlends() {
        QFETCH(double, rate);
        QFETCH(std::uint8_t, mux);
        QFETCH(int, gainCode);
        QFETCH(RegisterWrite, change);
        QFETCH(bool, calibrateBetween);
        constexpr int kCount = 256;
        const int dropped = settlingResults(rate);

        // The block after the change, and one of a block's length after it.
        const auto measure = [&](int droppedHere, Figures& atOnce, Figures& later) {
            ConnectedEvm board(boardAt(rate, mux, gainCode), sim::Wire::Paced);
            QCOMPARE(writeRegisters(board.link, board.prompts, std::span(&change, 1)),
                     std::size_t(1));
            if (calibrateBetween) {
                calibrateAndWait(board, Calibration::Self, rate);
            }
            const BlockSettings settings{std::nullopt, {.rateHz = rate}};
            QuietView view;
            capture::CollectedBlock block;
            if (droppedHere == dropped) {
                QCOMPARE(
                    collectSettledBlock(board.link, board.prompts, settings, kCount, view, block),
                    0);
                QCOMPARE(block.codes().size(), std::size_t(kCount));
                QCOMPARE(block.items.size(), std::size_t(4 * kCount));
                atOnce = figuresOf(block.codes());
            } else {
                QCOMPARE(collectBlock(board.link, board.prompts, settings, kCount + droppedHere,
                                      view, block),
                         0);
                atOnce = figuresOf(std::vector<std::int32_t>(block.codes().begin() + droppedHere,
                                                             block.codes().end()));
            }
            QCOMPARE(collectBlock(board.link, board.prompts, settings, kCount, view, block), 0);
            later = figuresOf(block.codes());
            QVERIFY(board.prompts.messages.empty());
        };
        Figures settled, settledLater, blended, blendedLater;
        measure(dropped, settled, settledLater);
        measure(dropped - 1, blended, blendedLater);
        if (QTest::currentTestFailed()) {
            return;
        }

        // The spread of a mean of kCount results, five times over, and the
        // rounding to whole codes.
        const double meanTolerance = 5.0 * settledLater.rms * std::sqrt(2.0 / kCount) + 1.0;
        QVERIFY2(std::abs(settled.mean - settledLater.mean) < meanTolerance,
                 qPrintable(QString("mean %1, later %2").arg(settled.mean).arg(settledLater.mean)));
        QVERIFY2(std::abs(settled.rms / settledLater.rms - 1.0) < 0.3,
                 qPrintable(QString("RMS %1, later %2").arg(settled.rms).arg(settledLater.rms)));

        QVERIFY2(std::abs(blended.mean - blendedLater.mean) > 100.0 * meanTolerance,
                 qPrintable(QString("mean %1, later %2").arg(blended.mean).arg(blendedLater.mean)));
        QVERIFY2(blended.rms > 10.0 * blendedLater.rms,
                 qPrintable(QString("RMS %1, later %2").arg(blended.rms).arg(blendedLater.rms)));
    }

    // The progress shown is the block's, from nothing to full, whether the
    // settling shares its data command or (a block of more than 65535 less
    // the settling) has one of its own before it: never full after the few
    // results of the settling, the block's own positions then never shown.
    void progressIsTheBlocks_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("settling shares the data command") << 1000;
        QTest::newRow("settling in a data command of its own") << int(kMaxDataCount);
    }
    void progressIsTheBlocks() {
        QFETCH(int, count);
        ConnectedEvm board(boardAt(30000.0, kAin4, 0));
        ProgressRecord view;
        capture::CollectedBlock block;
        QCOMPARE(collectSettledBlock(board.link, board.prompts, {std::nullopt, {.rateHz = 30000.0}},
                                     count, view, block),
                 0);
        QCOMPARE(block.codes().size(), std::size_t(count));
        // As a bar shows them: a position only when above the last shown.
        std::vector<int> bar;
        for (const int position : view.positions) {
            if (bar.empty() || position > bar.back()) {
                bar.push_back(position);
            }
        }
        QVERIFY2(bar.size() > 50, qPrintable(QString("%1 positions shown").arg(bar.size())));
        QVERIFY2(bar.back() >= 100, qPrintable(QString::number(bar.back())));
    }

    // The wait after a calibration lasts until the converter is free: the
    // next block's first result comes one conversion after its data
    // command, not a calibration later (at 1000 SPS 4 or 8 ms), and the
    // wait is no longer than the calibration's periods, its frame and
    // reply, and a millisecond.
    void waitsTheCalibrationOut_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<Calibration>("kind");
        QTest::addColumn<int>("periods");
        for (const double rate : {2.5, 10.0, 1000.0}) {
            QTest::addRow("self calibration at %g SPS", rate) << rate << Calibration::Self << 8;
            QTest::addRow("self offset calibration at %g SPS", rate)
                << rate << Calibration::OneMeasurement << 4;
        }
    }
    void waitsTheCalibrationOut() {
        QFETCH(double, rate);
        QFETCH(Calibration, kind);
        QFETCH(int, periods);
        ConnectedEvm board(boardAt(rate, kAin4, 0), sim::Wire::Paced);
        const auto sent = board.clock.now();
        calibrateAndWait(board, kind, rate);
        const double waited = std::chrono::duration<double>(board.clock.now() - sent).count();
        const double busy = periods / rate;
        QVERIFY2(std::abs(calibrationSeconds(kind, rate) - busy) < 1e-12,
                 qPrintable(QString::number(calibrationSeconds(kind, rate))));
        const double least = kind == Calibration::Self ? 0.2 : 0.0;  // the link's pause
        QVERIFY2(waited <= std::max(least, busy + 9 / kWireBytesPerSecond) + 0.001,
                 qPrintable(QString("%1 s waited").arg(waited)));

        const auto asked = board.clock.now();
        QuietView view;
        capture::CollectedBlock block;
        QCOMPARE(collectBlock(board.link, board.prompts, {std::nullopt, {.rateHz = rate}}, 1, view,
                              block),
                 0);
        // The collection ends once it has watched the port after the block.
        const double first = std::chrono::duration<double>(board.clock.now() - asked).count() -
                             std::chrono::duration<double>(afterBlockWatch(rate)).count();
        // One conversion, then its four bytes on the wire, with room for the
        // last byte's time: 3 ms, less than any calibration's periods.
        QVERIFY2(first < 1.0 / rate + 0.003, qPrintable(QString("%1 s to the first").arg(first)));
        QVERIFY(board.prompts.messages.empty());
    }
};

}  // namespace

ORV_REGISTER_TEST(SettlingTest);
#include "test_settling.moc"
