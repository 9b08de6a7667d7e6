// SPDX-License-Identifier: GPL-3.0-or-later
// Prints a block's noise uncertainty and averaged density at full
// precision, for scipy_oracle.py to check against scipy:
//
//   orvellin-statistics-dump [--segment N] [--window NAME] < CODES
//
// CODES: one code per line. Output: one `name=value` line per figure,
// numbers in the shortest form that reads back exactly, lists
// comma-separated, none for a figure the block does not have. The density
// is of the given segment (default: the default segment) and window
// (default hann). Exits 2 on a bad command line or input.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/density.h"
#include "analysis/noise.h"
#include "analysis/uncertainty.h"

using namespace orv::analysis;

namespace {

constexpr const char* kUsage =
    "usage: orvellin-statistics-dump [--segment N] [--window NAME] < CODES\n";

std::string shortest(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void print(const char* name, const std::optional<double>& value) {
    std::printf("%s=%s\n", name, value ? shortest(*value).c_str() : "none");
}

void printList(const char* name, const std::vector<double>& values) {
    std::string line;
    for (const double value : values) {
        line += (line.empty() ? "" : ",") + shortest(value);
    }
    std::printf("%s=%s\n", name, line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::size_t> segment;
    DensityWindow window = DensityWindow::Hann;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (i + 1 >= argc) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        const std::string_view value = argv[++i];
        if (name == "--segment") {
            std::size_t parsed = 0;
            const auto result = std::from_chars(value.data(), value.data() + value.size(), parsed);
            if (result.ec != std::errc{} || result.ptr != value.data() + value.size()) {
                std::fputs(kUsage, stderr);
                return 2;
            }
            segment = parsed;
        } else if (name == "--window" && densityWindowNamed(value)) {
            window = *densityWindowNamed(value);
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    std::vector<std::int32_t> codes;
    std::int64_t code = 0;
    while (std::cin >> code) {
        codes.push_back(static_cast<std::int32_t>(code));
    }
    if (!std::cin.eof()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    const NoiseFigures noise = noiseFigures(codes);
    const NoiseUncertainty uncertainty = noiseUncertainty(codes, noise);
    if (uncertainty.rmsCi95) {
        printList("rms_ci95", {uncertainty.rmsCi95->low, uncertainty.rmsCi95->high});
    } else {
        print("rms_ci95", std::nullopt);
    }
    std::printf("from_effective_count=%d\n", uncertainty.fromEffectiveCount ? 1 : 0);
    print("pp_expected", uncertainty.ppExpected);
    print("lag1", uncertainty.lag1);
    print("normality_p", uncertainty.normalityP);
    const auto spectrum =
        welchDensity(codes, segment.value_or(defaultSegment(codes.size())), window);
    if (spectrum) {
        std::printf("segment=%zu\n", spectrum->segment);
        printList("frequency", spectrum->frequency);
        printList("density", spectrum->density);
    } else {
        std::printf("segment=none\n");
    }
    print("noise_density", noiseDensity(codes, std::nullopt));
    return 0;
}
