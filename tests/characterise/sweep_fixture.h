// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTest>
#include <functional>

#include "characterise/long_run.h"
#include "characterise/noise_table.h"
#include "link/detect.h"
#include "link/link.h"
#include "recording_prompts.h"
#include "sim/sim_bus.h"

namespace orv::test {

// An in-memory EVM with its input shorted (0 V on AIN0 and AIN1, which the
// power-on MUX reads), found and connected, on a manual clock: instant, or
// paced as the wire and the data rate pace a real board, in virtual time.
struct SimulatedBoard {
    static constexpr const char* kPort = "ttyEVM";

    explicit SimulatedBoard(sim::EvmConfig config = shorted(), sim::Wire wire = sim::Wire::Instant)
        : evm(bus.addEvm(kPort, std::move(config), wire)), link({kPort}, bus.factory(), clock) {
        clock.setUtcTime({2026, 12, 11, 23, 59, 58});
        QCOMPARE(FindEvm(link, prompts, 1), 1);
    }

    static sim::EvmConfig shorted() {
        sim::EvmConfig config;
        config.toneHz = 0.0;
        return config;
    }

    seams::ManualClock clock;
    sim::SimBus bus{clock};
    sim::EvmModel& evm;
    link::Link link;
    RecordingPrompts prompts;
};

// Counts the results a run has seen and may stop it, or do anything else,
// at a chosen one.
class CountingView {
public:
    std::size_t results = 0;
    std::function<bool(std::size_t)> onResult;  // false: stop here

    bool next() {
        ++results;
        return !onResult || onResult(results);
    }
};

class RecordingSweepView final : public characterise::SweepView, public CountingView {
public:
    void cellStarted(std::size_t index, std::size_t total, double secondsLeft) override {
        started.push_back({index, total, secondsLeft});
    }
    void showProgress(int) override {}
    bool keepGoing() override { return next(); }
    bool stopAsked() override { return stop && stop(); }
    void cellMeasured(const characterise::NoiseCell& cell) override { measured.push_back(cell); }
    void registersChanged(std::span<const converter::RegisterWrite> asFound) override {
        changed.emplace_back(asFound.begin(), asFound.end());
        if (clock != nullptr) {
            changedAt.push_back(clock->now());
        }
    }

    std::function<bool()> stop;  // Stop pressed, Ctrl-C: asked as the run asks
    // The registers left changed, each time the run said: address and found
    // value, and when, on `clock` when it is given.
    std::vector<std::vector<converter::RegisterWrite>> changed;
    const seams::Clock* clock = nullptr;
    std::vector<seams::Clock::TimePoint> changedAt;

    struct Start {
        std::size_t index;
        std::size_t total;
        double secondsLeft;
    };
    std::vector<Start> started;
    std::vector<characterise::NoiseCell> measured;
};

class RecordingLongRunView final : public characterise::LongRunView, public CountingView {
public:
    void blockStarted(std::size_t) override {}
    void showProgress(int) override {}
    bool keepGoing() override { return next(); }
    void blockDone(std::size_t number, const capture::TrendRow& row) override {
        done.push_back(number);
        rows.push_back(row);
        if (onBlockDone) {
            onBlockDone(number);
        }
    }
    void awaitingBoard(double seconds) override { awaited.push_back(seconds); }
    void boardBack(const std::string& text) override { back.push_back(text); }
    std::function<void(std::size_t)> onBlockDone;
    std::vector<std::size_t> done;
    std::vector<capture::TrendRow> rows;
    std::vector<double> awaited;    // the waits for a board that went away
    std::vector<std::string> back;  // what a board that came back was told
};

}  // namespace orv::test
