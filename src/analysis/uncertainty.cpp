// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/uncertainty.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace orv::analysis {

namespace {

// The regularised lower incomplete gamma function P(a, x), a > 0, x >= 0:
// its series below a + 1, the continued fraction of Q = 1 - P above (modified
// Lentz), each converging fast where it is used.
double regularisedGammaP(double a, double x) {
    if (x <= 0.0) {
        return 0.0;
    }
    const double logPrefactor = a * std::log(x) - x - std::lgamma(a);
    constexpr double kEpsilon = 1e-15;
    constexpr int kMaxTerms = 100000;
    if (x < a + 1.0) {
        double term = 1.0 / a;
        double sum = term;
        for (int n = 1; n < kMaxTerms; ++n) {
            term *= x / (a + n);
            sum += term;
            if (term < sum * kEpsilon) {
                break;
            }
        }
        return std::min(1.0, sum * std::exp(logPrefactor));
    }
    constexpr double kTiny = 1e-300;
    double b = x + 1.0 - a;
    double c = 1.0 / kTiny;
    double d = 1.0 / b;
    double fraction = d;
    for (int i = 1; i < kMaxTerms; ++i) {
        const double an = -i * (i - a);
        b += 2.0;
        d = an * d + b;
        if (std::abs(d) < kTiny) {
            d = kTiny;
        }
        c = b + an / c;
        if (std::abs(c) < kTiny) {
            c = kTiny;
        }
        d = 1.0 / d;
        const double step = d * c;
        fraction *= step;
        if (std::abs(step - 1.0) < kEpsilon) {
            break;
        }
    }
    return std::max(0.0, 1.0 - std::exp(logPrefactor) * fraction);
}

double chiSquareCdf(double x, double dof) {
    return regularisedGammaP(0.5 * dof, 0.5 * x);
}

double chiSquareDensity(double x, double dof) {
    if (x <= 0.0) {
        return 0.0;
    }
    const double half = 0.5 * dof;
    return std::exp((half - 1.0) * std::log(0.5 * x) - 0.5 * x - std::lgamma(half)) * 0.5;
}

// The standard normal quantile (Acklam's rational approximation, relative
// error under 1.2e-9), good enough for a starting point.
double normalQuantile(double p) {
    constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,  -2.759285104469687e+02,
                            1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                            6.680131188771972e+01, -1.328068155288572e+01};
    constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                            -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                            3.754408661907416e+00};
    constexpr double kLow = 0.02425;
    if (p < kLow) {
        const double q = std::sqrt(-2.0 * std::log(p));
        return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
               ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
    }
    if (p > 1.0 - kLow) {
        return -normalQuantile(1.0 - p);
    }
    const double q = p - 0.5;
    const double r = q * q;
    return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
           (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0);
}

// The 95 % interval of a standard deviation whose estimate `rms` is the
// population deviation (over `count`) of results worth `dof` degrees of
// freedom: dof * S^2 / sigma^2 is chi-square with dof, S^2 the unbiased
// variance count * rms^2 / (count - 1). For white results dof is count - 1.
Interval deviationInterval(double rms, double count, double dof) {
    const double scaled = dof * count * rms * rms / (count - 1.0);
    return {std::sqrt(scaled / chiSquareQuantile(0.975, dof)),
            std::sqrt(scaled / chiSquareQuantile(0.025, dof))};
}

// D'Agostino's test of skewness: a standard normal Z for normal results.
double skewnessZ(double skewness, double n) {
    const double y = skewness * std::sqrt((n + 1.0) * (n + 3.0) / (6.0 * (n - 2.0)));
    const double beta2 = 3.0 * (n * n + 27.0 * n - 70.0) * (n + 1.0) * (n + 3.0) /
                         ((n - 2.0) * (n + 5.0) * (n + 7.0) * (n + 9.0));
    const double w2 = -1.0 + std::sqrt(2.0 * (beta2 - 1.0));
    const double delta = 1.0 / std::sqrt(0.5 * std::log(w2));
    const double alpha = std::sqrt(2.0 / (w2 - 1.0));
    return delta * std::asinh(y / alpha);
}

// Anscombe and Glynn's test of kurtosis (b2 = m4 / m2^2, 3 for normal
// results): a standard normal Z for normal results.
double kurtosisZ(double kurtosis, double n) {
    const double expected = 3.0 * (n - 1.0) / (n + 1.0);
    const double variance =
        24.0 * n * (n - 2.0) * (n - 3.0) / ((n + 1.0) * (n + 1.0) * (n + 3.0) * (n + 5.0));
    const double x = (kurtosis - expected) / std::sqrt(variance);
    const double rootBeta1 = 6.0 * (n * n - 5.0 * n + 2.0) / ((n + 7.0) * (n + 9.0)) *
                             std::sqrt(6.0 * (n + 3.0) * (n + 5.0) / (n * (n - 2.0) * (n - 3.0)));
    const double a =
        6.0 + 8.0 / rootBeta1 * (2.0 / rootBeta1 + std::sqrt(1.0 + 4.0 / (rootBeta1 * rootBeta1)));
    const double term1 = 1.0 - 2.0 / (9.0 * a);
    const double denominator = 1.0 + x * std::sqrt(2.0 / (a - 4.0));
    if (denominator == 0.0) {
        return std::numeric_limits<double>::infinity();
    }
    const double term2 =
        std::copysign(std::cbrt((1.0 - 2.0 / a) / std::abs(denominator)), denominator);
    return (term1 - term2) / std::sqrt(2.0 / (9.0 * a));
}

}  // namespace

double chiSquareQuantile(double probability, double dof) {
    if (!(probability > 0.0 && probability < 1.0 && dof > 0.0)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // Wilson and Hilferty's cube-root normal approximation to start.
    const double z = normalQuantile(probability);
    const double h = 2.0 / (9.0 * dof);
    double x = dof * std::pow(std::max(1.0 - h + z * std::sqrt(h), 1e-3), 3.0);
    // A bracket that holds the root, then Newton's steps kept inside it,
    // halving where a step would leave it.
    double low = 0.0;
    double high = std::max(x, 1.0);
    while (chiSquareCdf(high, dof) < probability) {
        low = high;
        high *= 2.0;
    }
    x = std::clamp(x, low, high);
    for (int step = 0; step < 200; ++step) {
        const double error = chiSquareCdf(x, dof) - probability;
        if (error < 0.0) {
            low = x;
        } else {
            high = x;
        }
        const double density = chiSquareDensity(x, dof);
        double next = density > 0.0 ? x - error / density : 0.5 * (low + high);
        if (!(next > low && next < high)) {
            next = 0.5 * (low + high);
        }
        if (std::abs(next - x) <= 1e-14 * x || high - low <= 1e-14 * high) {
            return next;
        }
        x = next;
    }
    return x;
}

double expectedRangeSigmas(std::size_t count) {
    if (count < 2) {
        return 0.0;
    }
    // E[range] = integral over x of 1 - Phi(x)^n - (1 - Phi(x))^n, even in x:
    // twice the half from 0, by Simpson's rule. Past 12 sigma the integrand
    // is under n * 1e-33.
    const auto n = static_cast<double>(count);
    const auto integrand = [n](double x) {
        const double upper = 0.5 * std::erfc(x / std::numbers::sqrt2);  // 1 - Phi(x)
        return -std::expm1(n * std::log1p(-upper)) - std::pow(upper, n);
    };
    constexpr int kIntervals = 1200;  // even
    constexpr double kEnd = 12.0;
    constexpr double kStep = kEnd / kIntervals;
    double sum = integrand(0.0) + integrand(kEnd);
    for (int i = 1; i < kIntervals; ++i) {
        sum += (i % 2 == 1 ? 4.0 : 2.0) * integrand(i * kStep);
    }
    return 2.0 * sum * kStep / 3.0;
}

NoiseUncertainty noiseUncertainty(std::span<const std::int32_t> codes, const NoiseFigures& noise) {
    NoiseUncertainty result;
    const std::size_t count = codes.size();
    const auto n = static_cast<double>(count);
    const bool overRange = noise.overRangeCount > 0;
    if (count >= 2) {
        result.ppExpected = expectedRangeSigmas(count) * noise.rms;
    }

    // The central moments and the lag-1 products in one pass, about the
    // exact mean.
    double m2 = 0.0;
    double m3 = 0.0;
    double m4 = 0.0;
    double lagProducts = 0.0;
    double previous = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double deviation = static_cast<double>(codes[i]) - noise.mean;
        const double square = deviation * deviation;
        m2 += square;
        m3 += square * deviation;
        m4 += square * square;
        if (i > 0) {
            lagProducts += deviation * previous;
        }
        previous = deviation;
    }

    if (count >= 3 && m2 > 0.0) {
        const double r = lagProducts / m2;
        result.lag1 = r;
        result.lag1OutsideBand = std::abs(r) > 1.96 / std::sqrt(n);
    }

    if (count >= 2 && !overRange) {
        result.effectiveCount = n;
        double dof = n - 1.0;
        if (result.lag1OutsideBand) {
            // The sample variance of results with lag-1 correlation r (first
            // order autoregressive) varies as that of N (1 - r^2) / (1 + r^2)
            // independent ones (Bartlett); never fewer than 2.
            const double r = *result.lag1;
            result.effectiveCount = std::clamp(n * (1.0 - r * r) / (1.0 + r * r), 2.0, n);
            result.fromEffectiveCount = true;
            dof = result.effectiveCount - 1.0;
        }
        result.rmsCi95 = deviationInterval(noise.rms, n, dof);
    }

    if (count < kLeastNormalityCount) {
        result.noNormality = NoiseUncertainty::NoNormality::TooFew;
    } else if (overRange) {
        result.noNormality = NoiseUncertainty::NoNormality::OverRange;
    } else if (noise.rms < kLeastNormalityRms) {
        result.noNormality = NoiseUncertainty::NoNormality::UnderOneCode;
    } else {
        m2 /= n;
        m3 /= n;
        m4 /= n;
        const double zs = skewnessZ(m3 / std::pow(m2, 1.5), n);
        const double zk = kurtosisZ(m4 / (m2 * m2), n);
        // K^2 is chi-square with 2 degrees of freedom: P(X > k2) = exp(-k2 / 2).
        result.normalityP = std::exp(-0.5 * (zs * zs + zk * zk));
    }
    return result;
}

}  // namespace orv::analysis
