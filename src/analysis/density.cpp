// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/density.h"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>

#include "analysis/fftw_lock.h"
#include "analysis/uncertainty.h"

namespace orv::analysis {

namespace {

// Periodic windows (the symmetric window of length + 1 without its last
// point), as the averaged densities of other tools use them:
// sum over k of (-1)^k a_k cos(2 pi k n / length).
constexpr std::array<double, 2> kHann{0.5, 0.5};
constexpr std::array<double, 4> kBlackmanHarris4{0.35875, 0.48829, 0.14128, 0.01168};
constexpr std::array<double, 5> kFlatTop{0.21557895, 0.41663158, 0.277263158, 0.083578947,
                                         0.006947368};

template <std::size_t Terms>
std::vector<double> cosineWindow(const std::array<double, Terms>& terms, std::size_t length) {
    std::vector<double> window(length);
    const double step = 2.0 * std::numbers::pi / static_cast<double>(length);
    for (std::size_t n = 0; n < length; ++n) {
        double value = 0.0;
        double sign = 1.0;
        for (std::size_t k = 0; k < Terms; ++k) {
            value += sign * terms[k] * std::cos(step * static_cast<double>(k * n));
            sign = -sign;
        }
        window[n] = value;
    }
    return window;
}

std::vector<double> windowOf(DensityWindow window, std::size_t length) {
    switch (window) {
        case DensityWindow::Hann:
            return cosineWindow(kHann, length);
        case DensityWindow::BlackmanHarris:
            return cosineWindow(kBlackmanHarris4, length);
        case DensityWindow::FlatTop:
            return cosineWindow(kFlatTop, length);
    }
    return cosineWindow(kHann, length);
}

// FFTW's buffers, aligned as its plans expect.
struct FftwFree {
    void operator()(void* memory) const { fftw_free(memory); }
};
using RealBuffer = std::unique_ptr<double[], FftwFree>;
using ComplexBuffer = std::unique_ptr<fftw_complex[], FftwFree>;

// One real transform's plan per segment length, kept for the process and
// used with each call's own (aligned) buffers, which FFTW allows from any
// thread. Only so many lengths are kept; past them a plan is made and
// destroyed for the one call.
constexpr std::size_t kMaxKeptPlans = 16;

class SegmentPlan {
public:
    explicit SegmentPlan(std::size_t length) {
        const std::lock_guard guard(plannerLock());
        auto& kept = keptPlans();
        const auto found = kept.find(length);
        if (found != kept.end()) {
            plan_ = found->second;
            return;
        }
        const RealBuffer input(fftw_alloc_real(length));
        const ComplexBuffer output(fftw_alloc_complex(length / 2 + 1));
        plan_ = fftw_plan_dft_r2c_1d(static_cast<int>(length), input.get(), output.get(),
                                     FFTW_ESTIMATE);
        if (kept.size() < kMaxKeptPlans) {
            kept.emplace(length, plan_);
        } else {
            owned_ = true;
        }
    }
    ~SegmentPlan() {
        if (owned_) {
            const std::lock_guard guard(plannerLock());
            fftw_destroy_plan(plan_);
        }
    }
    SegmentPlan(const SegmentPlan&) = delete;
    SegmentPlan& operator=(const SegmentPlan&) = delete;

    void execute(double* input, fftw_complex* output) const {
        fftw_execute_dft_r2c(plan_, input, output);
    }

private:
    // The kept plans, destroyed as the process ends, so that nothing FFTW
    // allocated outlives it.
    struct KeptPlans : std::map<std::size_t, fftw_plan> {
        KeptPlans() = default;
        KeptPlans(const KeptPlans&) = delete;
        KeptPlans& operator=(const KeptPlans&) = delete;
        ~KeptPlans() {
            const std::lock_guard guard(plannerLock());
            for (const auto& [length, plan] : *this) {
                fftw_destroy_plan(plan);
            }
        }
    };
    static KeptPlans& keptPlans() {
        static KeptPlans plans;
        return plans;
    }

    fftw_plan plan_ = nullptr;
    bool owned_ = false;
};

// The equivalent degrees of freedom of an average of `segments` periodograms
// overlapping by half (Welch 1967): 2K / (1 + 2 sum_m (1 - m/K) rho(m)^2),
// rho(m) the window's correlation with itself shifted by m half segments;
// at half overlap only m = 1 overlaps.
double welchDegreesOfFreedom(const std::vector<double>& window, std::size_t segments) {
    const std::size_t step = window.size() / 2;
    double squares = 0.0;
    double overlap = 0.0;
    for (std::size_t n = 0; n < window.size(); ++n) {
        squares += window[n] * window[n];
        if (n + step < window.size()) {
            overlap += window[n] * window[n + step];
        }
    }
    const auto k = static_cast<double>(segments);
    const double rho = overlap / squares;
    return 2.0 * k / (1.0 + 2.0 * (1.0 - 1.0 / k) * rho * rho);
}

// The averaged density of any real values (see welchDensity).
DensitySpectrum welchOf(std::span<const double> values, std::size_t segment,
                        DensityWindow windowKind) {
    const std::vector<double> window = windowOf(windowKind, segment);
    double windowSquares = 0.0;
    for (const double w : window) {
        windowSquares += w * w;
    }
    const std::size_t step = segment - segment / 2;
    const std::size_t segments = (values.size() - segment) / step + 1;
    const std::size_t bins = segment / 2 + 1;

    DensitySpectrum result;
    result.segment = segment;
    result.segments = segments;
    result.degreesOfFreedom = welchDegreesOfFreedom(window, segments);
    result.frequency.resize(bins);
    result.density.assign(bins, 0.0);
    for (std::size_t k = 0; k < bins; ++k) {
        result.frequency[k] = static_cast<double>(k) / static_cast<double>(segment);
    }

    const SegmentPlan plan(segment);
    const RealBuffer input(fftw_alloc_real(segment));
    const ComplexBuffer output(fftw_alloc_complex(bins));
    // The straight line's time about its centre, and its sum of squares.
    const double centre = 0.5 * static_cast<double>(segment - 1);
    const auto length = static_cast<double>(segment);
    const double timeSquares = length * (length * length - 1.0) / 12.0;
    for (std::size_t s = 0; s < segments; ++s) {
        const std::span<const double> part = values.subspan(s * step, segment);
        double sum = 0.0;
        double moment = 0.0;
        for (std::size_t n = 0; n < segment; ++n) {
            sum += part[n];
            moment += (static_cast<double>(n) - centre) * part[n];
        }
        const double mean = sum / length;
        const double slope = moment / timeSquares;
        for (std::size_t n = 0; n < segment; ++n) {
            const double time = static_cast<double>(n) - centre;
            input[n] = (part[n] - mean - slope * time) * window[n];
        }
        plan.execute(input.get(), output.get());
        for (std::size_t k = 0; k < bins; ++k) {
            result.density[k] += output[k][0] * output[k][0] + output[k][1] * output[k][1];
        }
    }
    // One-sided: every bin but DC and (for an even segment) Nyquist twice.
    const double scale = 1.0 / (windowSquares * static_cast<double>(segments));
    for (std::size_t k = 0; k < bins; ++k) {
        const bool single = k == 0 || (segment % 2 == 0 && k == bins - 1);
        result.density[k] *= single ? scale : 2.0 * scale;
    }
    return result;
}

// The sum over n = 0 .. count - 1 of exp(i theta n), exactly for any theta.
std::complex<double> exponentialSum(double theta, std::size_t count) {
    const auto n = static_cast<double>(count);
    const double reduced = std::remainder(theta, 2.0 * std::numbers::pi);
    const double half = 0.5 * reduced;
    if (std::abs(std::sin(half)) < 1e-300) {
        return {n, 0.0};
    }
    const double ratio = std::sin(n * half) / std::sin(half);
    return std::polar(ratio, half * (n - 1.0));
}

// The block less the least-squares fit of an offset and sines at `frequency`
// and its multiples 2 to 6, at that frequency exactly. The normal equations'
// matrix is summed in closed form; a column that adds nothing new (a
// harmonic folded onto DC, Nyquist or another one) is left out.
std::vector<double> lessTheTone(std::span<const std::int32_t> codes, double frequency) {
    constexpr int kOrders = 6;
    constexpr int kColumns = 1 + 2 * kOrders;
    const std::size_t count = codes.size();
    const double omega = 2.0 * std::numbers::pi * frequency;

    // Right-hand sides: the codes (about their first one, for the digits)
    // against each column, cosines and sines by rotation, afresh every 256.
    const double origin = codes[0];
    std::array<double, kColumns> rhs{};
    const std::complex<double> rotation = std::polar(1.0, omega);
    std::complex<double> phasor(1.0, 0.0);
    for (std::size_t n = 0; n < count; ++n) {
        if (n % 256 == 0) {
            phasor = std::polar(1.0, omega * static_cast<double>(n));
        }
        const double value = codes[n] - origin;
        rhs[0] += value;
        std::complex<double> power = phasor;
        for (int h = 1; h <= kOrders; ++h) {
            rhs[2 * h - 1] += value * power.real();
            rhs[2 * h] += value * power.imag();
            power *= phasor;
        }
        phasor *= rotation;
    }

    // The matrix: sums of products of the columns, from sums of exp(i theta n).
    const auto sumOf = [count](double theta) { return exponentialSum(theta, count); };
    std::array<std::array<double, kColumns>, kColumns> gram{};
    const auto column = [](int index) {
        // order (0 for the offset) and whether a sine
        return std::pair{(index + 1) / 2, index > 0 && index % 2 == 0};
    };
    for (int a = 0; a < kColumns; ++a) {
        for (int b = 0; b <= a; ++b) {
            const auto [ha, sa] = column(a);
            const auto [hb, sb] = column(b);
            const std::complex<double> difference = sumOf(omega * (ha - hb));
            const std::complex<double> total = sumOf(omega * (ha + hb));
            double value = 0.0;
            if (!sa && !sb) {
                value = 0.5 * (difference.real() + total.real());
            } else if (sa && sb) {
                value = 0.5 * (difference.real() - total.real());
            } else if (sa) {  // sin(ha) cos(hb)
                value = 0.5 * (total.imag() + difference.imag());
            } else {  // cos(ha) sin(hb)
                value = 0.5 * (total.imag() - difference.imag());
            }
            gram[a][b] = value;
            gram[b][a] = value;
        }
    }

    // Cholesky, dropping a column whose pivot is lost to its predecessors.
    std::array<bool, kColumns> kept{};
    std::array<std::array<double, kColumns>, kColumns> lower{};
    for (int j = 0; j < kColumns; ++j) {
        double pivot = gram[j][j];
        for (int k = 0; k < j; ++k) {
            pivot -= lower[j][k] * lower[j][k];
        }
        if (!(pivot > 1e-9 * std::max(gram[j][j], 1.0))) {
            continue;
        }
        kept[j] = true;
        lower[j][j] = std::sqrt(pivot);
        for (int i = j + 1; i < kColumns; ++i) {
            double value = gram[i][j];
            for (int k = 0; k < j; ++k) {
                value -= lower[i][k] * lower[j][k];
            }
            lower[i][j] = value / lower[j][j];
        }
    }
    std::array<double, kColumns> solution{};
    for (int i = 0; i < kColumns; ++i) {
        if (kept[i]) {
            double value = rhs[i];
            for (int k = 0; k < i; ++k) {
                value -= lower[i][k] * solution[k];
            }
            solution[i] = value / lower[i][i];
        }
    }
    for (int i = kColumns - 1; i >= 0; --i) {
        if (kept[i]) {
            double value = solution[i];
            for (int k = i + 1; k < kColumns; ++k) {
                value -= lower[k][i] * solution[k];
            }
            solution[i] = value / lower[i][i];
        }
    }

    std::vector<double> residual(count);
    phasor = {1.0, 0.0};
    for (std::size_t n = 0; n < count; ++n) {
        if (n % 256 == 0) {
            phasor = std::polar(1.0, omega * static_cast<double>(n));
        }
        double fitted = solution[0];
        std::complex<double> power = phasor;
        for (int h = 1; h <= kOrders; ++h) {
            fitted += solution[2 * h - 1] * power.real() + solution[2 * h] * power.imag();
            power *= phasor;
        }
        residual[n] = codes[n] - origin - fitted;
        phasor *= rotation;
    }
    return residual;
}

// Bins either side of a line's centre left out of the median: the Hann
// window's main lobe (2 bins) and as much again for what the fit leaves.
constexpr double kLobeBins = 4.0;

}  // namespace

std::optional<DensityWindow> densityWindowNamed(std::string_view name) {
    if (name == "hann") {
        return DensityWindow::Hann;
    }
    if (name == "blackman-harris") {
        return DensityWindow::BlackmanHarris;
    }
    if (name == "flat-top") {
        return DensityWindow::FlatTop;
    }
    return std::nullopt;
}

const char* densityWindowName(DensityWindow window) {
    switch (window) {
        case DensityWindow::Hann:
            return "hann";
        case DensityWindow::BlackmanHarris:
            return "blackman-harris";
        case DensityWindow::FlatTop:
            return "flat-top";
    }
    return "hann";
}

std::size_t defaultSegment(std::size_t count) {
    // K segments of L at half overlap span L (K + 1) / 2 results: 8 need 4.5 L.
    std::size_t segment = 0;
    for (std::size_t length = kLeastSegment; 9 * length <= 2 * count; length *= 2) {
        segment = length;
    }
    return segment;
}

std::optional<DensitySpectrum> welchDensity(std::span<const std::int32_t> codes,
                                            std::size_t segment, DensityWindow window) {
    if (segment < kLeastSegment || segment > codes.size()) {
        return std::nullopt;
    }
    const std::vector<double> values(codes.begin(), codes.end());
    return welchOf(values, segment, window);
}

std::optional<double> noiseDensity(std::span<const std::int32_t> codes,
                                   std::optional<double> toneFrequency) {
    const std::size_t segment = defaultSegment(codes.size());
    if (segment == 0) {
        return std::nullopt;
    }
    const std::vector<double> values = toneFrequency
                                           ? lessTheTone(codes, *toneFrequency)
                                           : std::vector<double>(codes.begin(), codes.end());
    const DensitySpectrum spectrum = welchOf(values, segment, DensityWindow::Hann);

    // The lines' centres in bins: DC's, and the tone's and its harmonics'
    // folded into 0 .. segment / 2.
    std::vector<double> lines{0.0};
    if (toneFrequency) {
        for (int order = 1; order <= 6; ++order) {
            double folded = std::abs(std::remainder(order * *toneFrequency, 1.0));
            lines.push_back(folded * static_cast<double>(segment));
        }
    }
    std::vector<double> kept;
    kept.reserve(spectrum.density.size());
    // Nyquist's bin, of half the degrees of freedom, is left out too.
    for (std::size_t k = 0; k + 1 < spectrum.density.size(); ++k) {
        const auto bin = static_cast<double>(k);
        const bool inLobe = std::any_of(lines.begin(), lines.end(), [bin](double line) {
            return std::abs(bin - line) <= kLobeBins;
        });
        if (!inLobe) {
            kept.push_back(spectrum.density[k]);
        }
    }
    if (kept.empty()) {
        return std::nullopt;
    }
    const auto middle = kept.begin() + static_cast<std::ptrdiff_t>(kept.size() / 2);
    std::nth_element(kept.begin(), middle, kept.end());
    double median = *middle;
    if (kept.size() % 2 == 0) {
        median = 0.5 * (median + *std::max_element(kept.begin(), middle));
    }
    // Each bin is the mean times chi-square with dof degrees over dof.
    const double dof = spectrum.degreesOfFreedom;
    return std::sqrt(median * dof / chiSquareQuantile(0.5, dof));
}

}  // namespace orv::analysis
