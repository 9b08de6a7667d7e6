// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/spectrum.h"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <numbers>
#include <string>
#include <system_error>

#include "analysis/fftw_lock.h"
#include "analysis/scale.h"
#include "files/whole_file.h"

namespace orv::analysis {

namespace {

// The 7-term Blackman-Harris window's coefficients a0..a6; the window is
// a0 - a1 cos(x) + a2 cos(2x) - ... + a6 cos(6x), x = 2 pi n / N.
constexpr std::array<double, 7> kBlackmanHarris7{
    0.27105140069342, 0.43329793923448, 0.21812299954311, 0.06592544638803,
    0.01081174209837, 0.00077658482522, 0.00001388721735,
};

// Lengths whose plans are kept at once: a window shows one length at a time,
// and a plan holds some memory per point, so an analyser fed many lengths
// starts afresh rather than growing without bound.
constexpr std::size_t kMaxKeptPlans = 8;

// The plan file and what of it this process has read and written; guarded
// by plannerLock(), as FFTW's wisdom is part of its planner.
struct PlanFile {
    std::string path;
    bool read = false;
    std::string kept;  // the wisdom as last read or written
};

PlanFile& planFile() {
    static PlanFile file;
    return file;
}

// Before planning, under the planner lock: the file's plans, once.
void readPlans() {
    PlanFile& file = planFile();
    if (file.read || file.path.empty()) {
        return;
    }
    file.read = true;
    if (fftw_import_wisdom_from_filename(file.path.c_str()) != 0) {
        char* wisdom = fftw_export_wisdom_to_string();
        if (wisdom != nullptr) {
            file.kept = wisdom;
            fftw_free(wisdom);
        }
    }
}

// After planning, under the planner lock: the plans written back when the
// planner learnt something, whole or not at all (WholeFile); a file that
// cannot be written costs the next process its planning time only.
void writePlans() {
    PlanFile& file = planFile();
    if (file.path.empty()) {
        return;
    }
    char* exported = fftw_export_wisdom_to_string();
    if (exported == nullptr) {
        return;
    }
    const std::string wisdom = exported;
    fftw_free(exported);
    if (wisdom == file.kept) {
        return;
    }
    file.kept = wisdom;
    std::error_code error;
    std::filesystem::create_directories(files::pathOf(file.path).parent_path(), error);
    files::WholeFile out(file.path);
    if (out.write(wisdom)) {
        out.commit();
    }
}

}  // namespace

void keepPlansIn(std::string path) {
    const std::lock_guard guard(plannerLock());
    PlanFile& file = planFile();
    file.path = std::move(path);
    file.read = false;
}

std::string defaultPlanFile() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::filesystem::path folder;
    if (cache != nullptr && *cache != '\0') {
        folder = cache;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        folder = std::filesystem::path(home) / ".cache";
    } else {
        return {};
    }
    return (folder / "orvellin" / "fftw-wisdom").string();
}

std::vector<double> blackmanHarris7(std::size_t length) {
    // The cosines' arguments 2 pi k n / N, taken modulo 2 pi, are 2 pi m / N
    // for only N values of m = k n mod N, and cos(2 pi m / N) is
    // cos(2 pi (N - m) / N): one table of N / 2 + 1 cosines serves all seven
    // terms, each argument below pi, where the cosine is most precise.
    std::vector<double> cosines(length / 2 + 1);
    for (std::size_t m = 0; m < cosines.size(); ++m) {
        cosines[m] =
            std::cos(2.0 * std::numbers::pi * static_cast<double>(m) / static_cast<double>(length));
    }
    const auto cosineOf = [&cosines, length](std::size_t m) {
        return cosines[m <= length / 2 ? m : length - m];
    };
    std::vector<double> window(length);
    for (std::size_t n = 0; n < length; ++n) {
        double value = 0.0;
        double sign = 1.0;
        std::size_t m = 0;  // k n mod N
        for (const double coefficient : kBlackmanHarris7) {
            value += sign * coefficient * cosineOf(m);
            sign = -sign;
            m += n;
            if (m >= length) {
                m -= length;
            }
        }
        window[n] = value;
    }
    return window;
}

// One length's transform: FFTW's buffers and plan, and the window with its sums.
struct SpectrumAnalyser::Plan {
    explicit Plan(std::size_t count)
        : length(count),
          window(blackmanHarris7(count)),
          input(fftw_alloc_real(count)),
          output(fftw_alloc_complex(count / 2 + 1)) {
        double fourthPowerSum = 0.0;
        for (const double w : window) {
            windowSum += w;
            windowSquareSum += w * w;
            fourthPowerSum += w * w * w * w;
        }
        const auto points = static_cast<double>(length);
        noiseBandwidthBins = points * windowSquareSum / (windowSum * windowSum);
        correlationBins = points * fourthPowerSum / (windowSquareSum * windowSquareSum);
        // FFTW_ESTIMATE plans without trial runs: fast for any length, primes
        // included, and it leaves the buffers alone.
        const std::lock_guard guard(plannerLock());
        readPlans();
        plan = fftw_plan_dft_r2c_1d(static_cast<int>(length), input, output, FFTW_ESTIMATE);
        writePlans();
    }
    ~Plan() {
        {
            const std::lock_guard guard(plannerLock());
            fftw_destroy_plan(plan);
        }
        fftw_free(output);
        fftw_free(input);
    }
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;

    std::size_t length;
    std::vector<double> window;
    double windowSum = 0.0;
    double windowSquareSum = 0.0;
    double noiseBandwidthBins = 0.0;
    double correlationBins = 0.0;
    double* input;
    fftw_complex* output;
    fftw_plan plan = nullptr;
};

SpectrumAnalyser::SpectrumAnalyser() = default;
SpectrumAnalyser::~SpectrumAnalyser() = default;

SpectrumAnalyser::Plan& SpectrumAnalyser::planFor(std::size_t length) {
    auto found = plans_.find(length);
    if (found != plans_.end()) {
        return *found->second;
    }
    if (plans_.size() >= kMaxKeptPlans) {
        plans_.clear();
    }
    return *plans_.emplace(length, std::make_unique<Plan>(length)).first->second;
}

Spectrum SpectrumAnalyser::spectrum(std::span<const std::int32_t> codes) {
    Spectrum result;
    if (codes.size() < 2) {
        return result;
    }
    const std::size_t length = codes.size();
    Plan& plan = planFor(length);

    // The block's straight line under the window, not the plain one: fitted
    // in least squares weighted by the window, so that a drift (a ramp many
    // times the tone) leaves nothing for the window to spread over the
    // lowest bins, while a tone of a fractional number of cycles, whose
    // plain mean and slope are off zero, leaves no false rise at DC (under
    // the window its mean and slope are nil). The plain mean goes first,
    // exactly (an integer sum), so that a constant block leaves nothing at
    // all.
    std::int64_t sum = 0;
    for (const std::int32_t code : codes) {
        sum += code;
    }
    const double mean = static_cast<double>(sum) / static_cast<double>(length);
    const double centre = (static_cast<double>(length) - 1.0) / 2.0;
    // The normal equations of a + b u, u = n - centre, weighted by the window.
    double weights = 0.0;
    double weightMoment = 0.0;
    double weightSquareMoment = 0.0;
    double weighted = 0.0;
    double moment = 0.0;
    for (std::size_t n = 0; n < length; ++n) {
        plan.input[n] = static_cast<double>(codes[n]) - mean;
        const double w = plan.window[n];
        const double u = static_cast<double>(n) - centre;
        weights += w;
        weightMoment += w * u;
        weightSquareMoment += w * u * u;
        weighted += w * plan.input[n];
        moment += w * u * plan.input[n];
    }
    const double determinant = weights * weightSquareMoment - weightMoment * weightMoment;
    const double level = (weightSquareMoment * weighted - weightMoment * moment) / determinant;
    const double slope = (weights * moment - weightMoment * weighted) / determinant;
    for (std::size_t n = 0; n < length; ++n) {
        const double line = level + slope * (static_cast<double>(n) - centre);
        plan.input[n] = (plan.input[n] - line) * plan.window[n];
    }
    fftw_execute(plan.plan);

    // One-sided: every bin but DC and (for even N) Nyquist stands for its
    // mirror image too and is doubled; those two have no image and are not.
    // The powers then add up to the windowed block's mean square over the
    // window's (Parseval), and a sine's lobe to A^2 / 2.
    const std::size_t bins = length / 2 + 1;
    const double powerScale = 1.0 / (static_cast<double>(length) * plan.windowSquareSum);
    const double magnitudeScale = 1.0 / (kHalfScaleCodes * plan.windowSum);
    result.length = length;
    result.noiseBandwidthBins = plan.noiseBandwidthBins;
    result.correlationBins = plan.correlationBins;
    result.power.resize(bins);
    result.dbfs.resize(bins);
    for (std::size_t k = 0; k < bins; ++k) {
        const bool hasImage = k != 0 && 2 * k != length;
        const double sides = hasImage ? 2.0 : 1.0;
        const double re = plan.output[k][0];
        const double im = plan.output[k][1];
        const double squared = re * re + im * im;
        result.power[k] = sides * squared * powerScale;
        const double magnitude = sides * std::sqrt(squared) * magnitudeScale;
        result.dbfs[k] =
            magnitude > 0.0 ? std::max(kFloorDbfs, 20.0 * std::log10(magnitude)) : kFloorDbfs;
    }
    return result;
}

}  // namespace orv::analysis
