// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/sine_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace orv::analysis {

namespace {

constexpr std::size_t kLeastResults = 8;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kMostSteps = 60;
constexpr int kMostHalvings = 30;
// A step of less than this many radians over the whole block moves nothing
// that double precision shows: the fit has settled.
constexpr double kSettledPhase = 1e-9;
// Near DC the spectrum's peak says little of the frequency: the start is
// sought over this many bins either side of it, in steps of kSearchStep.
constexpr double kSearchBins = 2.0;
constexpr double kSearchStep = 0.125;
constexpr double kNearDcCycles = 16.0;
// The rotation by one sample is exact only to rounding; every this many
// samples the cosine and sine are computed afresh, so no error builds up.
constexpr std::size_t kFreshEvery = 256;

// The block about its own mean, as doubles, and the times t = n - (N - 1) / 2
// the sine is fitted over: centred, so that the frequency's column is nearly
// apart from the others and the sums keep their digits.
struct Block {
    std::vector<double> values;
    double mean = 0.0;
    double firstTime = 0.0;
};

// Calls visit(t, cos(w t), sin(w t), value) for every result.
template <typename Visit>
void sweep(const Block& block, double omega, Visit&& visit) {
    const std::size_t count = block.values.size();
    const double stepCos = std::cos(omega);
    const double stepSin = std::sin(omega);
    double c = 0.0;
    double s = 0.0;
    for (std::size_t n = 0; n < count; ++n) {
        const double t = block.firstTime + static_cast<double>(n);
        if (n % kFreshEvery == 0) {
            c = std::cos(omega * t);
            s = std::sin(omega * t);
        } else {
            const double next = c * stepCos - s * stepSin;
            s = s * stepCos + c * stepSin;
            c = next;
        }
        visit(t, c, s, block.values[n]);
    }
}

// Solves the symmetric system a x = b of size `size` (at most 4) by Gaussian
// elimination with partial pivoting, each column first scaled to unit
// diagonal so that a frequency's column, t times the amplitude, sits beside
// the others' ones. False when the system is singular.
template <std::size_t kMax>
bool solve(std::array<std::array<double, kMax>, kMax> a, std::array<double, kMax> b,
           std::size_t size, std::array<double, kMax>& x) {
    std::array<double, kMax> scale{};
    for (std::size_t i = 0; i < size; ++i) {
        if (!(a[i][i] > 0.0)) {
            return false;
        }
        scale[i] = 1.0 / std::sqrt(a[i][i]);
    }
    for (std::size_t i = 0; i < size; ++i) {
        for (std::size_t j = 0; j < size; ++j) {
            a[i][j] *= scale[i] * scale[j];
        }
        b[i] *= scale[i];
    }
    for (std::size_t col = 0; col < size; ++col) {
        std::size_t pivot = col;
        for (std::size_t row = col + 1; row < size; ++row) {
            if (std::abs(a[row][col]) > std::abs(a[pivot][col])) {
                pivot = row;
            }
        }
        constexpr double kSingular = 1e-13;
        if (std::abs(a[pivot][col]) < kSingular) {
            return false;
        }
        std::swap(a[pivot], a[col]);
        std::swap(b[pivot], b[col]);
        for (std::size_t row = col + 1; row < size; ++row) {
            const double factor = a[row][col] / a[col][col];
            for (std::size_t k = col; k < size; ++k) {
                a[row][k] -= factor * a[col][k];
            }
            b[row] -= factor * b[col];
        }
    }
    for (std::size_t i = size; i-- > 0;) {
        double sum = b[i];
        for (std::size_t k = i + 1; k < size; ++k) {
            sum -= a[i][k] * x[k];
        }
        x[i] = sum / a[i][i];
    }
    for (std::size_t i = 0; i < size; ++i) {
        x[i] *= scale[i];
    }
    return true;
}

// The sine of one frequency fitted: y = a cos(w t) + b sin(w t) + c.
struct Linear {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double squares = 0.0;  // the residual's sum of squares
};

// The three-parameter fit at `omega` (linear least squares).
std::optional<Linear> fitAt(const Block& block, double omega) {
    std::array<std::array<double, 3>, 3> a{};
    std::array<double, 3> b{};
    double yy = 0.0;
    sweep(block, omega, [&](double, double c, double s, double y) {
        a[0][0] += c * c;
        a[0][1] += c * s;
        a[0][2] += c;
        a[1][1] += s * s;
        a[1][2] += s;
        b[0] += y * c;
        b[1] += y * s;
        b[2] += y;
        yy += y * y;
    });
    a[1][0] = a[0][1];
    a[2][0] = a[0][2];
    a[2][1] = a[1][2];
    a[2][2] = static_cast<double>(block.values.size());
    std::array<double, 3> x{};
    if (!solve<3>(a, b, 3, x)) {
        return std::nullopt;
    }
    // At the least-squares solution the residual's squares are y.y - x.b.
    return Linear{x[0], x[1], x[2], std::max(0.0, yy - (x[0] * b[0] + x[1] * b[1] + x[2] * b[2]))};
}

// The residual's sum of squares, summed directly (the normal equations'
// difference loses digits when the residual is far below the sine).
double residualSquares(const Block& block, double omega, const Linear& fit) {
    double squares = 0.0;
    sweep(block, omega, [&](double, double c, double s, double y) {
        const double r = y - (fit.a * c + fit.b * s + fit.c);
        squares += r * r;
    });
    return squares;
}

// One Gauss-Newton step of the four-parameter fit from (omega, fit): the
// change of omega, or nothing when the system is singular.
std::optional<double> frequencyStep(const Block& block, double omega, const Linear& fit) {
    std::array<std::array<double, 4>, 4> a{};
    std::array<double, 4> b{};
    sweep(block, omega, [&](double t, double c, double s, double y) {
        // The model's derivative by omega: t (b cos - a sin).
        const std::array<double, 4> column{c, s, 1.0, t * (fit.b * c - fit.a * s)};
        const double r = y - (fit.a * c + fit.b * s + fit.c);
        for (std::size_t i = 0; i < 4; ++i) {
            for (std::size_t j = i; j < 4; ++j) {
                a[i][j] += column[i] * column[j];
            }
            b[i] += column[i] * r;
        }
    });
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            a[i][j] = a[j][i];
        }
    }
    std::array<double, 4> x{};
    if (!solve<4>(a, b, 4, x)) {
        return std::nullopt;
    }
    return x[3];
}

}  // namespace

std::optional<SineFit> sineFit(std::span<const std::int32_t> codes, double startFrequency) {
    const std::size_t count = codes.size();
    if (count < kLeastResults || !(startFrequency > 0.0) || !(startFrequency < 0.5)) {
        return std::nullopt;
    }
    const double length = static_cast<double>(count);
    Block block;
    std::int64_t sum = 0;
    for (const std::int32_t code : codes) {
        sum += code;
    }
    block.mean = static_cast<double>(sum) / length;
    block.values.reserve(count);
    for (const std::int32_t code : codes) {
        block.values.push_back(static_cast<double>(code) - block.mean);
    }
    block.firstTime = -(length - 1.0) / 2.0;

    // The start: the spectrum's frequency, or near DC, where the spectrum
    // blurs the tone with DC and its mirror image, the best three-parameter
    // fit around it.
    double omega = kTwoPi * startFrequency;
    std::optional<Linear> fit = fitAt(block, omega);
    if (startFrequency * length < kNearDcCycles) {
        for (double bins = -kSearchBins; bins <= kSearchBins; bins += kSearchStep) {
            const double tried = kTwoPi * (startFrequency + bins / length);
            if (tried <= 0.0 || tried >= std::numbers::pi) {
                continue;
            }
            const std::optional<Linear> there = fitAt(block, tried);
            if (there && (!fit || there->squares < fit->squares)) {
                fit = there;
                omega = tried;
            }
        }
    }
    if (!fit) {
        return std::nullopt;
    }

    // Gauss-Newton on the frequency, the other three solved exactly at each
    // frequency; a step that does not lower the residual is halved.
    bool settled = false;
    for (int step = 0; step < kMostSteps && !settled; ++step) {
        const std::optional<double> change = frequencyStep(block, omega, *fit);
        if (!change) {
            return std::nullopt;
        }
        double delta = *change;
        bool improved = false;
        for (int halving = 0; halving < kMostHalvings; ++halving) {
            const double tried = omega + delta;
            if (tried > 0.0 && tried < std::numbers::pi) {
                const std::optional<Linear> there = fitAt(block, tried);
                if (there && there->squares <= fit->squares) {
                    omega = tried;
                    fit = there;
                    improved = true;
                    break;
                }
            }
            delta /= 2.0;
        }
        settled = !improved || std::abs(delta) * length < kSettledPhase;
    }
    if (!settled) {
        return std::nullopt;
    }

    SineFit result;
    result.frequency = omega / kTwoPi;
    // Near DC or half the rate the tone blurs with its mirror image (at -f,
    // at 1 - f): as few cycles from either and it cannot be told apart.
    if (result.frequency * length < kLeastFitCycles ||
        (0.5 - result.frequency) * length < kLeastFitCycles) {
        return std::nullopt;
    }
    result.amplitude = std::hypot(fit->a, fit->b);
    // a cos(w t) + b sin(w t) = A cos(w t + p), p = atan2(-b, a); at sample 0,
    // t = firstTime.
    const double phase = std::atan2(-fit->b, fit->a) + omega * block.firstTime;
    result.phase = std::remainder(phase, kTwoPi);
    result.offset = block.mean + fit->c;
    result.residualPower = residualSquares(block, omega, *fit) / (length - 4.0);
    const double signal = result.amplitude * result.amplitude / 2.0;
    result.sinad = 10.0 * std::log10(signal / result.residualPower);
    result.enob = (*result.sinad - 1.76) / 6.02;
    return result;
}

}  // namespace orv::analysis
