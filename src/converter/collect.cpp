// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/collect.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <span>

#include "converter/item_stream.h"
#include "converter/samples.h"
#include "link/commands.h"
#include "link/link.h"

using namespace orv::link;

namespace orv::converter {

namespace {

constexpr int kFull = 100;

// The rest of a stopped block, from item `next` of `count`, read and
// discarded. A read that fails (the EVM silent for a read time-out, or
// gone) ends the wait: there is nothing more to wait for. The board is done
// with the block once its last byte has arrived, so the next command is
// taken even by a board that drops what arrives while it streams.
void waitOut(ItemStream& stream, int next, int count, double rateSps, CollectionView& view) {
    std::array<std::uint8_t, kItemSize> discarded{};
    for (int i = next; i < count; ++i) {
        const int left = count - i;
        view.showWaiting(left, collectionSeconds(left, rateSps));
        if (stream.next(discarded) != link_status::kSuccess || !view.keepGoing()) {
            return;
        }
    }
    view.showWaiting(0, 0.0);
}

// After a block's last item the port must stay quiet for afterBlockWatch:
// it did, bytes came, or the view ended the collection (keepWatching false:
// it must not be touched again).
enum class AfterBlock { Quiet, MoreCame, Ended };

// Reads and discards what the port holds, in reads of at most a batch's
// time, until it has been quiet for `quietFor` (or `longest` has passed),
// the port is lost or the view ends the collection. Whether any byte came,
// and whether the view ended it (Ended; else Quiet). A device whose bytes do
// not come on the link's clock (a simulated EVM on a clock of its own)
// answers a read at once whatever it was told to wait, so the reads are
// counted too, each as the time it was told to wait.
struct Watched {
    bool came = false;
    AfterBlock stop = AfterBlock::Quiet;
};
Watched readUntilQuiet(Link& link, CollectionView& view, std::chrono::milliseconds longest,
                       std::chrono::milliseconds quietFor) {
    using std::chrono::milliseconds;
    static constexpr milliseconds kSlice = ItemStream::kBatchTime;
    const auto readsIn = [](milliseconds span) {
        return (span + kSlice - milliseconds(1)) / kSlice;
    };
    seams::Clock& clock = link.clock();
    const auto deadline = clock.now() + longest;
    auto quietUntil = clock.now() + quietFor;
    auto readsLeft = readsIn(longest);
    auto quietReadsLeft = readsIn(quietFor);
    std::array<std::uint8_t, 256> discarded{};
    Watched watched;
    for (; readsLeft > 0 && quietReadsLeft > 0; --readsLeft) {
        const auto left =
            std::chrono::ceil<milliseconds>(std::min(deadline, quietUntil) - clock.now());
        if (left.count() <= 0) {
            return watched;
        }
        const ReadResult result = link.ReceiveAny(discarded, std::min(left, kSlice));
        if (result.count > 0) {
            watched.came = true;
            quietUntil = clock.now() + quietFor;
            quietReadsLeft = readsIn(quietFor);
        } else if (result.status == IoStatus::Lost) {
            return watched;  // the next exchange finds the port gone
        } else {
            --quietReadsLeft;
        }
        if (!view.keepWatching()) {
            watched.stop = AfterBlock::Ended;
            return watched;
        }
    }
    return watched;
}

// A board that sent an item twice has shifted the block by one and still
// owes its true last item: bytes after the last item asked for mean the
// block is not the one asked for. What keeps coming is read out, for the
// read time-out at the most (a board that goes on longer is found still
// sending by the next detection), so that the next command finds the port
// quiet.
AfterBlock watchAfterBlock(Link& link, seams::Prompts& prompts, double rateSps,
                           CollectionView& view) {
    const std::chrono::milliseconds watch = afterBlockWatch(rateSps);
    const Watched watched = readUntilQuiet(link, view, watch, watch);
    if (!watched.came || watched.stop == AfterBlock::Ended) {
        return watched.stop;
    }
    prompts.message(kMoreThanTheBlock, "Error !");
    return readUntilQuiet(link, view, Link::kReadTimeout, watch).stop == AfterBlock::Ended
               ? AfterBlock::Ended
               : AfterBlock::MoreCame;
}

// The bar moves when its percentage does: one past the position and back,
// so that a bar that animates its moves shows the position at once.
void showPercent(CollectionView& view, int percent, int& shown) {
    if (percent != shown) {
        view.showProgress(percent + 1);
        view.showProgress(percent);
        shown = percent;
    }
}

int collectItems(Link& link, seams::Prompts& prompts, std::span<std::uint8_t> block, int count,
                 double rateSps, CollectionView& view) {
    view.showProgress(0);
    int status = SendReadData(link, prompts, count);
    if (status != link_status::kSuccess) {
        return status;
    }
    ItemStream stream(link, count, rateSps);
    int shown = 0;
    for (int i = 0; i < count; ++i) {
        const auto item = block.subspan(kItemSize * static_cast<std::size_t>(i)).first<kItemSize>();
        status = stream.next(item);
        if (status != link_status::kSuccess) {
            view.showProgress(0);
            return ItemFailed(prompts, i, status);
        }
        showPercent(view, kFull * (i + 1) / count, shown);
        view.showArrived(i + 1, count, collectionSeconds(count - i - 1, rateSps),
                         static_cast<int>(stream.held() / kItemSize));
        if (!view.keepGoing()) {
            return kCollectionStopped;
        }
        if (view.stopAsked()) {
            view.showProgress(0);
            waitOut(stream, i + 1, count, rateSps, view);
            return kCollectionStopped;
        }
    }
    switch (watchAfterBlock(link, prompts, rateSps, view)) {
        case AfterBlock::Quiet:
            break;
        case AfterBlock::MoreCame:
            view.showProgress(0);
            return link_status::kInvalidData;
        case AfterBlock::Ended:
            return kCollectionStopped;
    }
    view.showProgress(kFull);
    view.showProgress(kFull + 1);
    status = CheckItems(prompts, block.first(kItemSize * static_cast<std::size_t>(count)));
    view.showProgress(0);
    return status;
}

}  // namespace

BlockSettings settingsOf(const RegisterImage& image, double vref) {
    return {image, analysis::scaleOf(image[ADCON], image[DRATE], vref)};
}

int collectBlock(Link& link, seams::Prompts& prompts, const BlockSettings& settings, int count,
                 CollectionView& view, capture::CollectedBlock& block) {
    const seams::Clock& clock = link.clock();
    capture::CaptureInfo& info = block.capture.info;
    info = {.created = clock.utcTime(),
            .tool = {},
            .port = link.portName(link.state().portNumber),
            .registers = settings.registers,
            .scale = settings.scale};
    block.startedLocal = clock.localTime();
    block.startedAt = clock.now();
    block.capture.codes.clear();
    block.items.assign(kItemSize * static_cast<std::size_t>(count), 0);
    const int status =
        collectItems(link, prompts, block.items, count,
                     settings.scale.rateHz.value_or(std::numeric_limits<double>::infinity()), view);
    if (status == link_status::kSuccess) {
        BuildSampleList(block.items, count, block.capture.codes);
    }
    return status;
}

namespace {

// Whole seconds, rounded up, at least 1.
long long roundedUpSeconds(double seconds) {
    return static_cast<long long>(std::max(1.0, std::ceil(seconds)));
}

}  // namespace

std::string waitingText(int resultsLeft, double secondsLeft) {
    return "Waiting for the EVM to finish the block: " + std::to_string(resultsLeft) +
           " results, about " + std::to_string(roundedUpSeconds(secondsLeft)) + " s";
}

std::string arrivingText(int arrived, int count, double secondsLeft) {
    return std::to_string(arrived) + " of " + std::to_string(count) + " results, about " +
           std::to_string(roundedUpSeconds(secondsLeft)) + " s left";
}

std::chrono::milliseconds afterBlockWatch(double rateSps) {
    const std::chrono::duration<double> item(collectionSeconds(1, rateSps));
    return std::chrono::ceil<std::chrono::milliseconds>(item) + kAfterBlockMargin;
}

double wireSeconds(double bytes) {
    return bytes / kWireBytesPerSecond;
}

double collectionSeconds(int count, double rateSps) {
    return std::max(count / rateSps, wireSeconds(static_cast<double>(kItemSize) * count));
}

}  // namespace orv::converter
