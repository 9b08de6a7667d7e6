// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a trend file: reading returns a trend or refuses with a
// reason, a trend read writes as one that reads back the same, and that
// trend cut short anywhere reads as exactly the rows whose line end it kept,
// warned of a row cut short, never a row of it; read from any line on, its
// rows read the same. A broken rule aborts.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/trend.h"
#include "fuzz_support.h"

using namespace orv::capture;

namespace {

using orv::capture::Trend;
using orv::capture::TrendReading;
using orv::capture::TrendRow;

void require(bool holds, const char* rule) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", rule);
        std::abort();
    }
}

bool sameRows(const std::vector<TrendRow>& a, const std::vector<TrendRow>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const TrendRow& x, const TrendRow& y) {
            const bool sameInterval =
                x.rmsNoiseCi95Uv.has_value() == y.rmsNoiseCi95Uv.has_value() &&
                (!x.rmsNoiseCi95Uv || (x.rmsNoiseCi95Uv->low == y.rmsNoiseCi95Uv->low &&
                                       x.rmsNoiseCi95Uv->high == y.rmsNoiseCi95Uv->high));
            return x.start == y.start && x.meanV == y.meanV && x.rmsNoiseUv == y.rmsNoiseUv &&
                   x.minV == y.minV && x.maxV == y.maxV && sameInterval;
        });
}

// Every setting alike, numbers exactly, and the rows.
bool sameTrend(const Trend& a, const Trend& b) {
    const orv::capture::CaptureInfo& x = a.info;
    const orv::capture::CaptureInfo& y = b.info;
    const bool sameCreated =
        x.created.has_value() == y.created.has_value() &&
        (!x.created || orv::capture::utcText(*x.created) == orv::capture::utcText(*y.created));
    return sameCreated && x.tool == y.tool && x.port == y.port && x.registers == y.registers &&
           x.scale.gain == y.scale.gain && x.scale.vref == y.scale.vref &&
           x.scale.rateHz == y.scale.rateHz && a.count == b.count && sameRows(a.rows, b.rows);
}

void requireSound(const TrendReading& reading, bool numbered) {
    require(reading.trend.has_value() == reading.error.empty(),
            "a reading is a trend or a reason, never both, never neither");
    const std::string_view place = numbered ? "line " : "near the end: ";
    require(reading.trend || reading.error.starts_with(place), "a refusal names its line");
    require(reading.warning.empty() || (reading.trend && reading.warning.starts_with(place)),
            "only a trend read has a warning, and it names its line");
    if (!reading.trend) {
        return;
    }
    const std::vector<TrendRow>& rows = reading.trend->rows;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const TrendRow& row = rows[k];
        require(std::isfinite(row.meanV) && std::isfinite(row.rmsNoiseUv) &&
                    std::isfinite(row.minV) && std::isfinite(row.maxV),
                "every value is a finite number");
        require(!row.rmsNoiseCi95Uv || (std::isfinite(row.rmsNoiseCi95Uv->low) &&
                                        row.rmsNoiseCi95Uv->low <= row.rmsNoiseCi95Uv->high &&
                                        std::isfinite(row.rmsNoiseCi95Uv->high)),
                "an interval is finite and in order");
        require(k == 0 || rows[k - 1].start <= row.start, "the rows are in time order");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const TrendReading reading = orv::capture::readTrend(input);
    requireSound(reading, true);
    requireSound(orv::capture::readTrendRows(input), false);
    if (!reading.trend) {
        return 0;
    }
    const Trend& trend = *reading.trend;
    require(orv::capture::settingsDiffering(trend, trend.count, trend.info.scale.vref, std::nullopt)
                .empty(),
            "a trend's settings are its own");

    const std::string header = orv::capture::trendHeader(trend.info, trend.count);
    std::string written = header;
    std::vector<std::size_t> rowEnds;  // where each row's line ends, after its LF
    for (const TrendRow& row : trend.rows) {
        written += orv::capture::trendRowText(row);
        rowEnds.push_back(written.size());
    }
    const TrendReading again = orv::capture::readTrend(written);
    requireSound(again, true);
    require(again.trend && sameTrend(*again.trend, trend) && again.warning.empty(),
            "a trend read writes as one that reads back the same");

    // Cut anywhere below its columns, above all in its last row, it reads
    // as the rows whose LF it kept, warned when it cut one short.
    const std::size_t rowBytes = written.size() - header.size();
    const std::size_t tail = std::min<std::size_t>(rowBytes, 80);
    for (const std::size_t kept :
         {orv::fuzz::cutFor(input, rowBytes + 1), rowBytes - orv::fuzz::cutFor(input, tail + 1)}) {
        const std::size_t cut = header.size() + kept;
        const TrendReading cutShort = orv::capture::readTrend(written.substr(0, cut));
        requireSound(cutShort, true);
        require(cutShort.trend.has_value(), "a trend cut among its rows still reads");
        const auto whole = static_cast<std::size_t>(
            std::upper_bound(rowEnds.begin(), rowEnds.end(), cut) - rowEnds.begin());
        const std::vector<TrendRow> before(trend.rows.begin(),
                                           trend.rows.begin() + static_cast<std::ptrdiff_t>(whole));
        require(sameRows(cutShort.trend->rows, before), "a row counts only with its line end");
        const bool atLineEnd = cut == header.size() || (whole > 0 && rowEnds[whole - 1] == cut);
        require(cutShort.warning.empty() == atLineEnd, "a row cut short is warned of, once");

        // Its last bytes from a line's start on read as the same rows.
        const std::size_t first = whole > 0 ? (whole - 1) / 2 + 1 : 0;
        const std::size_t from = first > 0 ? rowEnds[first - 1] : header.size();
        const TrendReading end =
            orv::capture::readTrendRows(std::string_view(written).substr(from, cut - from));
        requireSound(end, false);
        const std::vector<TrendRow> last(before.begin() + static_cast<std::ptrdiff_t>(first),
                                         before.end());
        require(end.trend && sameRows(end.trend->rows, last) && end.warning.empty() == atLineEnd,
                "the rows of a trend's end read as the whole trend's");
    }
    return 0;
}
