// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/settling.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <tuple>

#include "converter/registers.h"
#include "converter/samples.h"
#include "link/frame.h"
#include "link/link.h"

namespace orv::converter {

namespace {

constexpr int kSelfCalibrationPeriods = 8;
constexpr int kOneMeasurementPeriods = 4;
constexpr std::chrono::milliseconds kLongestSleep{100};  // between keepWaiting's runs

// `rateSps`, or the slowest rate when it is none the converter has.
double rateOrSlowest(double rateSps) {
    return rateSps > 0.0 ? rateSps : kDataRates.front().samplesPerSecond;
}

// The first `dropped` results of a collected block taken out of it.
void dropFirst(capture::CollectedBlock& block, int dropped) {
    const auto results = static_cast<std::ptrdiff_t>(dropped);
    block.capture.codes.erase(block.capture.codes.begin(), block.capture.codes.begin() + results);
    block.items.erase(block.items.begin(),
                      block.items.begin() + results * static_cast<std::ptrdiff_t>(kItemSize));
}

}  // namespace

namespace {

// The view of the settling's own data command: the block's view but for the
// progress and the results arrived, which are the block's alone, so that a
// bar does not fill for the few results dropped and then start again.
class SettlingView final : public CollectionView {
public:
    explicit SettlingView(CollectionView& block) : block_(block) {}
    void showProgress(int) override {}
    bool keepGoing() override { return block_.keepGoing(); }
    bool stopAsked() override { return block_.stopAsked(); }
    bool keepWatching() override { return block_.keepWatching(); }
    void showWaiting(int resultsLeft, double secondsLeft) override {
        block_.showWaiting(resultsLeft, secondsLeft);
    }

private:
    CollectionView& block_;
};

}  // namespace

int collectSettledBlock(link::Link& link, seams::Prompts& prompts, const BlockSettings& settings,
                        int count, CollectionView& view, capture::CollectedBlock& block) {
    const int dropped = settlingResults(settings.scale.rateHz.value_or(0.0));
    if (view.stopAsked()) {
        return kCollectionStopped;  // nothing asked for, nothing to wait out
    }
    if (count + dropped <= kMaxDataCount) {
        const int status = collectBlock(link, prompts, settings, count + dropped, view, block);
        if (status == link::link_status::kSuccess) {
            dropFirst(block, dropped);
        }
        return status;
    }
    SettlingView settlingView(view);
    const int status = collectBlock(link, prompts, settings, dropped, settlingView, block);
    if (status != link::link_status::kSuccess) {
        return status;
    }
    if (view.stopAsked()) {
        return kCollectionStopped;
    }
    return collectBlock(link, prompts, settings, count, view, block);
}

double calibrationSeconds(Calibration kind, double rateSps) {
    const int periods =
        kind == Calibration::Self ? kSelfCalibrationPeriods : kOneMeasurementPeriods;
    return periods / rateOrSlowest(rateSps);
}

double exchangeSeconds() {
    return wireSeconds(
        static_cast<double>(std::tuple_size_v<link::Frame> + std::tuple_size_v<link::Reply>));
}

double calibrationDoneSeconds(Calibration kind, double rateSps) {
    return exchangeSeconds() + calibrationSeconds(kind, rateSps);
}

bool awaitCalibration(seams::Clock& clock, seams::Clock::TimePoint sent, Calibration kind,
                      double rateSps, const std::function<bool()>& keepWaiting) {
    using Duration = seams::Clock::TimePoint::duration;
    const seams::Clock::TimePoint done =
        sent + std::chrono::ceil<Duration>(
                   std::chrono::duration<double>(calibrationDoneSeconds(kind, rateSps)));
    for (Duration left = done - clock.now(); left > Duration::zero(); left = done - clock.now()) {
        clock.sleepFor(std::min(kLongestSleep, std::chrono::ceil<std::chrono::milliseconds>(left)));
        if (keepWaiting && !keepWaiting()) {
            return false;
        }
    }
    return true;
}

}  // namespace orv::converter
