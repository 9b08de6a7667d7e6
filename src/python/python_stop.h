// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pybind11/pybind11.h>

#include <chrono>
#include <cstddef>
#include <optional>

#include "characterise/long_run.h"
#include "characterise/noise_table.h"
#include "converter/collect.h"

namespace orv::python {

// Python's side of a collection that runs with the GIL released: Ctrl-C,
// as Python's signal handlers take it, asks the collection to stop as the
// command line's does (the EVM's block waited out, the registers a sweep
// changed written back), and a progress callback hears how far it got.
// Made and destroyed with the GIL held; its other members take the GIL
// themselves, briefly.
class PythonStop {
public:
    // Signal handlers are looked at, and the callback called, at most this
    // often on the wall clock.
    static constexpr std::chrono::milliseconds kInterval{50};

    // `progress(done, total)`, or none.
    explicit PythonStop(pybind11::object progress = pybind11::none());

    // Whether the collection is to stop: from the first time a signal
    // handler raised (KeyboardInterrupt, from Ctrl-C) or the callback did;
    // that exception is kept, to be raised once the collection is over.
    bool stopAsked();
    // `done` of `total` results have arrived: the callback is called with
    // them when kInterval has passed since its last call, or when done is
    // total; never once the collection was asked to stop.
    void progress(std::size_t done, std::size_t total);

    // Raises the exception kept, if any (the GIL held).
    void raiseIfStopped() const;
    bool stopped() const { return raised_.has_value(); }

private:
    using Wall = std::chrono::steady_clock;

    pybind11::object callback_;
    bool hasCallback_;
    std::optional<pybind11::error_already_set> raised_;
    Wall::time_point lastCheck_;
    Wall::time_point lastCall_{};
    bool called_ = false;
};

// A block's collection (collect()): the results kept counted from the first
// after the `settling` ones the collection drops.
class BlockView final : public converter::CollectionView {
public:
    BlockView(PythonStop& stop, int count, int settling)
        : stop_(stop), count_(count), settling_(settling) {}
    void showProgress(int) override {}
    bool keepGoing() override;
    bool stopAsked() override { return stop_.stopAsked(); }

private:
    PythonStop& stop_;
    std::size_t count_;
    std::size_t settling_;
    std::size_t seen_ = 0;
};

// A long run's blocks (blocks()): each stopped as a collection is.
class BlocksView final : public characterise::LongRunView {
public:
    explicit BlocksView(PythonStop& stop) : stop_(stop) {}
    void blockStarted(std::size_t) override {}
    bool keepGoing() override;
    bool stopAsked() override { return stop_.stopAsked(); }
    void blockDone(std::size_t, const capture::TrendRow&) override {}

private:
    PythonStop& stop_;
};

// A sweep (sweep()): stopped after the block in flight, then written back.
class SweepStopView final : public characterise::SweepView {
public:
    explicit SweepStopView(PythonStop& stop) : stop_(stop) {}
    void cellStarted(std::size_t, std::size_t, double) override {}
    void showProgress(int) override {}
    bool keepGoing() override;
    bool stopAsked() override { return stop_.stopAsked(); }
    void cellMeasured(const characterise::NoiseCell&) override {}

private:
    PythonStop& stop_;
};

}  // namespace orv::python
