// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <functional>

#include "capture/collected_block.h"
#include "converter/collect.h"
#include "converter/registers.h"
#include "seams/clock.h"
#include "seams/prompts.h"

namespace orv::link {
class Link;
}  // namespace orv::link

namespace orv::converter {

// What the tool assumes of the converter's timing after it was told to
// change something, in one place: how many results a change of its filter
// spoils, and how long a calibration keeps it busy. Every collection that
// follows a change (the noise table and `sweep`, `log`) and everything that
// calibrates and then collects (the noise table, `calibrate`) counts by
// these.

// --- The digital filter's settling ---------------------------------------------

// After a register write that changes the MUX, the gain or the data rate,
// the converter's digital filter settles over this many conversions: each
// result before the last blends the old settings with the new ones, the
// last reads the new ones alone.
inline constexpr int kFilterSettlingConversions = 4;

// The results a collection drops before those it keeps when a change of
// MUX, gain or data rate may come before it: every one the settling
// blends, kFilterSettlingConversions - 1. One fewer leaves a blend of the
// old input in the figures: its result reads a quarter of the step off.
//
// The same count at every data rate: the filter's length is a number of
// conversions (so its time is not: 1.2 s at 2.5 SPS, 0.1 ms at 30000 SPS),
// and each result of a block is one conversion at every rate; above 2880
// SPS the wire's pace delays the results, it does not skip conversions.
// The rate is asked so that no caller changes for a converter whose
// settling depends on it; an unknown rate (0) counts as the slowest.
//
// Counted from the first result of the data command, not from the write:
// a board may settle its filter only on the conversions it sends for a
// block, so a wait between the change and the data command (a
// calibration) is not counted on. On a board whose filter settles during
// the wait, the results dropped were settled already and cost only their
// time.
constexpr int settlingResults(double rateSps) {
    static_cast<void>(rateSps);  // the same at every rate, as above
    return kFilterSettlingConversions - 1;
}

// The most settlingResults drops at any of the converter's rates: what a
// data command must leave room for beside the results kept.
inline constexpr int kMostSettlingResults = [] {
    int most = 0;
    for (const DataRate& rate : kDataRates) {
        most = std::max(most, settlingResults(rate.samplesPerSecond));
    }
    return most;
}();

// collectBlock (collect.h) of `count` results kept after a change:
// settlingResults(settings' rate) more are collected before them and
// dropped, in the same data command when both fit in one (kMaxDataCount,
// samples.h), otherwise in a data command of their own just before it. On
// success the block holds the `count` results kept, their items and codes
// alone, and its start is that of the data command holding them; the view
// sees every result, the dropped ones too. Any other status is
// collectBlock's, the block's items keeping what arrived. A view that asks
// to stop before a data command (CollectionView::stopAsked) gets
// kCollectionStopped without that command sent: a stop before a block sends
// none, and there is nothing to wait out.
int collectSettledBlock(link::Link& link, seams::Prompts& prompts, const BlockSettings& settings,
                        int count, CollectionView& view, capture::CollectedBlock& block);

// --- Calibrations --------------------------------------------------------------

// A calibration keeps the converter busy after its answer: the self
// calibration, which measures the offset and then the gain, for 8
// conversion periods at the present data rate; each of the others (self
// offset, self gain, system offset, system gain) for 4. A data command
// sent meanwhile starts its conversions only when it is done, so its first
// result could miss the link's read time-out at the slow rates (3.2 s at
// 2.5 SPS).
enum class Calibration { Self, OneMeasurement };

// How long `kind` keeps the converter busy at `rateSps` (from its answer).
double calibrationSeconds(Calibration kind, double rateSps);

// One command frame out and its reply back on the wire (6 + 3 bytes).
double exchangeSeconds();

// From the calibration's frame going out until the converter is free: its
// exchange on the wire, then calibrationSeconds.
double calibrationDoneSeconds(Calibration kind, double rateSps);

// Sleeps on `clock` until a calibration of `kind` whose frame went out at
// `sent` is done at `rateSps` (calibrationDoneSeconds after `sent`, to the
// next millisecond); returns at once when that time has passed. Whoever
// calibrates and then needs the converter waits so before its next data
// command. `keepWaiting`, when given, runs between sleeps of at most
// 100 ms, so that a window stays alive through 3.2 s at 2.5 SPS; false
// ends the wait at once, and the result is false.
bool awaitCalibration(seams::Clock& clock, seams::Clock::TimePoint sent, Calibration kind,
                      double rateSps, const std::function<bool()>& keepWaiting = {});

}  // namespace orv::converter
