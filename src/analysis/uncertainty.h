// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "analysis/noise.h"

namespace orv::analysis {

// How far a block's noise figures can be trusted, from the block alone.

// A two-sided interval, low <= high.
struct Interval {
    double low = 0.0;
    double high = 0.0;
};

struct NoiseUncertainty {
    // The 95 % interval of the noise's standard deviation, in codes, from
    // chi-square with N - 1 degrees of freedom; when the results are not
    // white (lag-1 autocorrelation outside its 95 % band), from the
    // effective number of independent results instead. Nothing under 2
    // results or for a block over range.
    std::optional<Interval> rmsCi95;
    // The interval was widened for correlated results (`effectiveCount`
    // independent results instead of N): said in a warning.
    bool fromEffectiveCount = false;
    double effectiveCount = 0.0;
    // The expected peak-to-peak of N independent Gaussian results of the
    // block's RMS, in codes: a peak-to-peak far above it has outliers.
    // Nothing under 2 results.
    std::optional<double> ppExpected;
    // The lag-1 autocorrelation of the results about their mean, and
    // whether it lies outside its 95 % band for white noise (+-1.96 / sqrt N).
    // Nothing under 3 results or for a constant block.
    std::optional<double> lag1;
    bool lag1OutsideBand = false;
    // The D'Agostino-Pearson K^2 test's p-value (normal noise gives p
    // uniform in 0..1). Nothing, and why, where the test means nothing.
    std::optional<double> normalityP;
    enum class NoNormality {
        None,          // normalityP is given
        TooFew,        // fewer than 20 results
        UnderOneCode,  // RMS under about one code: integer codes are not normal
        OverRange,     // results at full scale: the block is clipped
    };
    NoNormality noNormality = NoNormality::None;
};

// The RMS under which K^2 is not given: integer codes of less noise than
// this are not near normal whatever the converter does.
inline constexpr double kLeastNormalityRms = 1.0;
// The fewest results K^2 is given for.
inline constexpr std::size_t kLeastNormalityCount = 20;

NoiseUncertainty noiseUncertainty(std::span<const std::int32_t> codes, const NoiseFigures& noise);

// The chi-square distribution's quantile: x with P(X <= x) = probability, for
// `dof` degrees of freedom (> 0), probability in (0, 1).
double chiSquareQuantile(double probability, double dof);

// The expected range (maximum - minimum) of `count` independent standard
// normal results, in standard deviations: 0 for fewer than 2.
double expectedRangeSigmas(std::size_t count);

}  // namespace orv::analysis
