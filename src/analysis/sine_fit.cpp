// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/sine_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

namespace orv::analysis {

namespace {

constexpr std::size_t kLeastResults = 8;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kMostSteps = 60;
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
// The fundamental and its harmonics 2 to 6.
constexpr std::size_t kOrders = 6;
// Per parity of the model's columns: the offset (even) or the line (odd),
// then one column per order.
constexpr std::size_t kMaxColumns = kOrders + 1;
// Two sines closer than one cycle over the block cannot be told apart.
constexpr double kResolutionCycles = 1.0;

// The block about its own mean, as doubles, and the times t = n - (N - 1) / 2
// the sine is fitted over: centred, so that the frequency's column is nearly
// apart from the others and the sums keep their digits. About the centre,
// the even columns (offset, cosines) and the odd ones (line, sines) are
// orthogonal, so each set is solved on its own.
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

// Every order's cosine and sine at one time from the fundamental's, by the
// Chebyshev recurrence cos((h + 1) x) = 2 cos x cos(h x) - cos((h - 1) x).
struct Orders {
    std::array<double, kOrders> c;
    std::array<double, kOrders> s;
};

Orders ordersOf(double c1, double s1) {
    Orders orders;
    orders.c[0] = c1;
    orders.s[0] = s1;
    double cPrevious = 1.0;
    double sPrevious = 0.0;
    for (std::size_t i = 1; i < kOrders; ++i) {
        orders.c[i] = 2.0 * c1 * orders.c[i - 1] - cPrevious;
        orders.s[i] = 2.0 * c1 * orders.s[i - 1] - sPrevious;
        cPrevious = orders.c[i - 1];
        sPrevious = orders.s[i - 1];
    }
    return orders;
}

template <std::size_t kMax>
using Matrix = std::array<std::array<double, kMax>, kMax>;

// Solves the symmetric system a x = b of size `size` by Gaussian
// elimination with partial pivoting, each column first scaled to unit
// diagonal so that a line's column, t, sits beside the sines' ones. False
// when the system is singular.
template <std::size_t kMax>
bool solve(Matrix<kMax> a, std::array<double, kMax> b, std::size_t size,
           std::array<double, kMax>& x) {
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

// The three-parameter fit at `omega` (linear least squares): the start's
// search near DC.
std::optional<Linear> fitAt(const Block& block, double omega) {
    Matrix<3> a{};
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

// Which orders have columns at a frequency. A harmonic within the fit's
// resolution of the tone, of DC or of half the rate has none; one within it
// of a lower harmonic shares that one's columns (and neither has an
// amplitude of its own).
struct Layout {
    std::array<bool, kOrders> fitted{};  // index 0 the fundamental
    std::array<bool, kOrders> shared{};
    std::vector<std::size_t> onTone;

    bool operator==(const Layout&) const = default;
};

Layout layoutAt(double frequency, std::size_t count) {
    const double length = static_cast<double>(count);
    Layout layout;
    layout.fitted[0] = true;
    std::array<double, kOrders> place{};
    place[0] = foldedFrequency(frequency);
    // Offset, line, the fundamental's two columns and the frequency.
    std::size_t parameters = 5;
    for (std::size_t i = 1; i < kOrders; ++i) {
        place[i] = foldedFrequency(static_cast<double>(i + 1) * frequency);
        const auto near = [&](double other) {
            return std::abs(place[i] - other) * length < kResolutionCycles;
        };
        if (near(place[0])) {
            layout.onTone.push_back(i + 1);
            continue;
        }
        if (near(0.0) || near(0.5)) {
            continue;
        }
        bool own = true;
        for (std::size_t j = 1; j < i; ++j) {
            if (layout.fitted[j] && near(place[j])) {
                layout.shared[j] = true;
                own = false;
            }
        }
        // A short block keeps at least half its results for the residual.
        if (own && 2 * (parameters + 2) <= count) {
            layout.fitted[i] = true;
            parameters += 2;
        }
    }
    return layout;
}

// Sums over the block's centred times of cos(theta t), t sin(theta t) and
// t^2 cos(theta t), in closed form (the odd sums vanish about the centre).
// With theta = 2 pi m + e, each is (-1)^(m (N - 1)) times its value at e,
// sin(N e / 2) / sin(e / 2) and its derivatives.
struct Kernel {
    double c = 0.0;
    double t = 0.0;
    double u = 0.0;
};

Kernel kernelAt(double theta, std::size_t count) {
    const double length = static_cast<double>(count);
    const long long turns = std::llround(theta / kTwoPi);
    const double e = theta - kTwoPi * static_cast<double>(turns);
    const bool odd = turns % 2 != 0 && (count - 1) % 2 != 0;
    const double sign = odd ? -1.0 : 1.0;
    constexpr double kAtZero = 1e-12;
    if (std::abs(e) * length < kAtZero) {
        return {sign * length, 0.0, sign * length * (length * length - 1.0) / 12.0};
    }
    const double sa = std::sin(length * e / 2.0);
    const double ca = std::cos(length * e / 2.0);
    const double sb = std::sin(e / 2.0);
    const double cb = std::cos(e / 2.0);
    const double first = (length / 2.0 * ca * sb - 0.5 * sa * cb) / (sb * sb);
    const double second = sa * (1.0 - length * length) / (4.0 * sb) - cb * first / sb;
    return {sign * sa / sb, -sign * first, -sign * second};
}

// The whole model at one frequency: the linear parameters solved exactly,
// and the Gauss-Newton step of the frequency with them re-solved (the
// frequency's column with the others projected out).
struct Joint {
    std::array<double, kOrders> a{};  // cosine of each order
    std::array<double, kOrders> b{};  // sine of each order
    double offset = 0.0;              // about the block's mean
    double slope = 0.0;
    std::size_t columns = 0;
    double step = 0.0;  // radians per sample
};

std::optional<Joint> jointAt(const Block& block, double omega, const Layout& layout) {
    const std::size_t count = block.values.size();
    // The projections of the block on every order's columns, and of t
    // times the block (for the frequency's step), in one pass.
    std::array<double, kOrders> yc{};
    std::array<double, kOrders> ys{};
    std::array<double, kOrders> tyc{};
    std::array<double, kOrders> tys{};
    double y0 = 0.0;
    double ty = 0.0;
    sweep(block, omega, [&](double t, double c1, double s1, double y) {
        const Orders orders = ordersOf(c1, s1);
        const double weighted = t * y;
        y0 += y;
        ty += weighted;
        for (std::size_t i = 0; i < kOrders; ++i) {
            yc[i] += y * orders.c[i];
            ys[i] += y * orders.s[i];
            tyc[i] += weighted * orders.c[i];
            tys[i] += weighted * orders.s[i];
        }
    });

    std::vector<std::size_t> active;
    for (std::size_t i = 0; i < kOrders; ++i) {
        if (layout.fitted[i]) {
            active.push_back(i);
        }
    }
    const std::size_t size = active.size() + 1;
    const auto kernel = [&](std::size_t order, std::size_t other, bool sum) {
        const double h = static_cast<double>(order + 1);
        const double k = static_cast<double>(other + 1);
        return kernelAt((sum ? h + k : h - k) * omega, count);
    };
    Matrix<kMaxColumns> even{};
    Matrix<kMaxColumns> odd{};
    std::array<double, kMaxColumns> evenY{};
    std::array<double, kMaxColumns> oddY{};
    even[0][0] = static_cast<double>(count);
    odd[0][0] = kernelAt(0.0, count).u;
    evenY[0] = y0;
    oddY[0] = ty;
    for (std::size_t p = 0; p < active.size(); ++p) {
        const std::size_t i = active[p];
        const Kernel single = kernelAt(static_cast<double>(i + 1) * omega, count);
        even[0][p + 1] = even[p + 1][0] = single.c;
        odd[0][p + 1] = odd[p + 1][0] = single.t;
        evenY[p + 1] = yc[i];
        oddY[p + 1] = ys[i];
        for (std::size_t q = p; q < active.size(); ++q) {
            const std::size_t j = active[q];
            const double difference = kernel(i, j, false).c;
            const double sum = kernel(i, j, true).c;
            even[p + 1][q + 1] = even[q + 1][p + 1] = (difference + sum) / 2.0;
            odd[p + 1][q + 1] = odd[q + 1][p + 1] = (difference - sum) / 2.0;
        }
    }
    std::array<double, kMaxColumns> evenX{};
    std::array<double, kMaxColumns> oddX{};
    if (!solve<kMaxColumns>(even, evenY, size, evenX) ||
        !solve<kMaxColumns>(odd, oddY, size, oddX)) {
        return std::nullopt;
    }
    Joint joint;
    joint.offset = evenX[0];
    joint.slope = oddX[0];
    joint.columns = 2 * size;
    for (std::size_t p = 0; p < active.size(); ++p) {
        joint.a[active[p]] = evenX[p + 1];
        joint.b[active[p]] = oddX[p + 1];
    }

    // The frequency's column J = t x sum of h (b_h cos(h w t) - a_h sin(h w t)):
    // its products with the others, with itself and with the block.
    std::array<double, kMaxColumns> evenJ{};
    std::array<double, kMaxColumns> oddJ{};
    double jj = 0.0;
    double yj = 0.0;
    for (const std::size_t i : active) {
        const double h = static_cast<double>(i + 1);
        const double a = joint.a[i];
        const double b = joint.b[i];
        const Kernel single = kernelAt(h * omega, count);
        evenJ[0] -= h * a * single.t;
        oddJ[0] += h * b * single.u;
        yj += h * (b * tyc[i] - a * tys[i]);
        for (std::size_t q = 0; q < active.size(); ++q) {
            const std::size_t j = active[q];
            const Kernel sum = kernel(i, j, true);
            const Kernel difference = kernel(i, j, false);
            // sum t sin(h w t) cos(k w t) = (T((h + k) w) + T((h - k) w)) / 2.
            evenJ[q + 1] -= h * a * (sum.t + difference.t) / 2.0;
            oddJ[q + 1] += h * b * (sum.t - difference.t) / 2.0;
            const double k = static_cast<double>(j + 1);
            jj += h * k *
                  (b * joint.b[j] * (difference.u + sum.u) +
                   a * joint.a[j] * (difference.u - sum.u)) /
                  2.0;
        }
    }
    double gradient = yj;
    for (std::size_t p = 0; p < size; ++p) {
        gradient -= evenX[p] * evenJ[p] + oddX[p] * oddJ[p];
    }
    std::array<double, kMaxColumns> evenProjected{};
    std::array<double, kMaxColumns> oddProjected{};
    if (!solve<kMaxColumns>(even, evenJ, size, evenProjected) ||
        !solve<kMaxColumns>(odd, oddJ, size, oddProjected)) {
        return std::nullopt;
    }
    double curvature = jj;
    for (std::size_t p = 0; p < size; ++p) {
        curvature -= evenJ[p] * evenProjected[p] + oddJ[p] * oddProjected[p];
    }
    if (!(curvature > 0.0)) {
        return std::nullopt;
    }
    joint.step = gradient / curvature;
    return joint;
}

// The residual's sum of squares, summed directly (the normal equations'
// difference loses every digit when the residual is far below the sine).
double residualSquares(const Block& block, double omega, const Joint& joint) {
    double squares = 0.0;
    sweep(block, omega, [&](double t, double c1, double s1, double y) {
        const Orders orders = ordersOf(c1, s1);
        double model = joint.offset + joint.slope * t;
        for (std::size_t i = 0; i < kOrders; ++i) {
            model += joint.a[i] * orders.c[i] + joint.b[i] * orders.s[i];
        }
        const double r = y - model;
        squares += r * r;
    });
    return squares;
}

// Gauss-Newton on the frequency from `omega`, the linear parameters solved
// exactly at each step; a step is at most half a bin. Settled when a step
// moves less than kSettledPhase over the block, or, below kRoundingPhase,
// stops shrinking: rounding then sets the steps, not the residual.
std::optional<std::pair<double, Joint>> settle(const Block& block, double omega,
                                               const Layout& layout) {
    constexpr double kRoundingPhase = 1e-7;
    const double length = static_cast<double>(block.values.size());
    const double mostStep = std::numbers::pi / length;
    double previous = std::numeric_limits<double>::infinity();
    for (int step = 0; step < kMostSteps; ++step) {
        const std::optional<Joint> joint = jointAt(block, omega, layout);
        if (!joint) {
            return std::nullopt;
        }
        const double phase = std::abs(joint->step) * length;
        if (phase < kSettledPhase || (phase < kRoundingPhase && phase > previous / 2.0)) {
            return std::pair{omega, *joint};
        }
        previous = phase;
        omega += std::clamp(joint->step, -mostStep, mostStep);
        if (!(omega > 0.0) || !(omega < std::numbers::pi)) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

double foldedFrequency(double frequency) {
    const double wrapped = frequency - std::floor(frequency);
    return wrapped > 0.5 ? 1.0 - wrapped : wrapped;
}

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
    if (startFrequency * length < kNearDcCycles) {
        std::optional<Linear> best = fitAt(block, omega);
        for (double bins = -kSearchBins; bins <= kSearchBins; bins += kSearchStep) {
            const double tried = kTwoPi * (startFrequency + bins / length);
            if (tried <= 0.0 || tried >= std::numbers::pi) {
                continue;
            }
            const std::optional<Linear> there = fitAt(block, tried);
            if (there && (!best || there->squares < best->squares)) {
                best = there;
                omega = tried;
            }
        }
    }

    // The columns follow the frequency: settled with those of the start,
    // and once more should the settled frequency move a harmonic across a
    // neighbour's resolution.
    Layout layout = layoutAt(omega / kTwoPi, count);
    std::optional<std::pair<double, Joint>> settled = settle(block, omega, layout);
    if (settled) {
        const Layout there = layoutAt(settled->first / kTwoPi, count);
        if (!(there == layout)) {
            layout = there;
            settled = settle(block, settled->first, layout);
        }
    }
    if (!settled) {
        return std::nullopt;
    }
    omega = settled->first;
    const Joint& joint = settled->second;

    SineFit result;
    result.frequency = omega / kTwoPi;
    // Near DC or half the rate the tone blurs with its mirror image (at -f,
    // at 1 - f): as few cycles from either and it cannot be told apart.
    if (result.frequency * length < kLeastFitCycles ||
        (0.5 - result.frequency) * length < kLeastFitCycles) {
        return std::nullopt;
    }
    result.amplitude = std::hypot(joint.a[0], joint.b[0]);
    // a cos(w t) + b sin(w t) = A cos(w t + p), p = atan2(-b, a); at sample 0,
    // t = firstTime.
    const double phase = std::atan2(-joint.b[0], joint.a[0]) + omega * block.firstTime;
    result.phase = std::remainder(phase, kTwoPi);
    // The line about the centre, a + b t, at sample 0 and per sample.
    result.slope = joint.slope;
    result.offset = block.mean + joint.offset + joint.slope * block.firstTime;
    for (std::size_t i = 1; i < kOrders; ++i) {
        if (!layout.fitted[i]) {
            continue;
        }
        const double power = (joint.a[i] * joint.a[i] + joint.b[i] * joint.b[i]) / 2.0;
        result.distortionPower += power;
        if (!layout.shared[i]) {
            result.harmonicAmplitudes[i - 1] = std::sqrt(2.0 * power);
        }
    }
    result.foldedOntoTone = layout.onTone;
    const double parameters = static_cast<double>(joint.columns) + 1.0;
    result.residualPower = residualSquares(block, omega, joint) / (length - parameters);
    if (result.foldedOntoTone.empty()) {
        const double signal = result.amplitude * result.amplitude / 2.0;
        result.sinad = 10.0 * std::log10(signal / (result.residualPower + result.distortionPower));
        result.enob = (*result.sinad - 1.76) / 6.02;
    }
    return result;
}

}  // namespace orv::analysis
