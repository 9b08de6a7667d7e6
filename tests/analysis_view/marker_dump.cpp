// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the Block view's marker figures of a block, at full precision, for
// marker_oracle.py to check against numpy:
//
//   orvellin-marker-dump FILE A B RATE
//
// FILE holds one code per line; A and B are the markers' sample numbers
// (1 to N, either order), RATE the data rate in Hz (0: unknown). Output:
// `first=`, `last=`, `mean=`, `rms=`, `peak_to_peak=` and `seconds=` lines,
// numbers in the shortest form that reads back exactly, `none` for no
// time. Exits 2 on a bad command line or file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "analysis_view/marker_figures.h"
#include "numbers/format.h"

using orv::numbers::shortestText;

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: orvellin-marker-dump FILE A B RATE\n", stderr);
        return 2;
    }
    std::ifstream file(argv[1]);
    std::vector<std::int32_t> codes;
    long code = 0;
    while (file >> code) {
        codes.push_back(std::int32_t(code));
    }
    if (!file.eof()) {
        std::fputs("bad file\n", stderr);
        return 2;
    }
    const double rate = std::strtod(argv[4], nullptr);
    const auto figures = orv::analysis_view::markerFigures(
        codes, std::strtoul(argv[2], nullptr, 10), std::strtoul(argv[3], nullptr, 10),
        rate > 0.0 ? std::optional(rate) : std::nullopt);
    if (!figures) {
        std::fputs("no block\n", stderr);
        return 2;
    }
    std::printf("first=%zu\nlast=%zu\nmean=%s\nrms=%s\npeak_to_peak=%d\nseconds=%s\n",
                figures->first, figures->last, shortestText(figures->mean).c_str(),
                shortestText(figures->rms).c_str(), figures->peakToPeak,
                figures->seconds ? shortestText(*figures->seconds).c_str() : "none");
    return 0;
}
