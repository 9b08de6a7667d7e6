// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/tone.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace orv::analysis {

namespace {

constexpr std::size_t kMinLength = 64;
constexpr std::size_t kFirstHarmonic = 2;
// Lobe centres this many bins apart share no bin.
constexpr std::size_t kSeparationBins = 2 * kLobeBins + 1;

// A harmonic counts only when its lobe's power stands this many standard
// deviations (of a normal variable: one chance in about a million) above
// what noise alone gives there; see clearOfNoise().
constexpr double kClearOfNoise = 4.75;

// The share of the band bin k stands for: DC and, for even N, Nyquist have no
// mirror image and so stand for half a bin each; all bins 0..N/2 make N/2.
double bandwidthOf(std::size_t bin, std::size_t length) {
    return bin == 0 || 2 * bin == length ? 0.5 : 1.0;
}

double decibels(double ratio) {
    return 10.0 * std::log10(ratio);
}

// Bins lo..hi inclusive.
struct Lobe {
    std::size_t lo;
    std::size_t hi;
};

Lobe lobeAround(std::size_t bin, std::size_t last) {
    return {bin > kLobeBins ? bin - kLobeBins : 0, std::min(bin + kLobeBins, last)};
}

std::size_t distance(std::size_t a, std::size_t b) {
    return a > b ? a - b : b - a;
}

// Each bin plays one role: DC's lobe (with any harmonic inside it, which
// the mean's removal has cut), the fundamental's, a harmonic's, or noise.
enum class Role { Noise, Dc, Signal, Harmonic };

// Power over `bins` and the bandwidth they stand for.
struct Sum {
    double power = 0.0;
    double bandwidth = 0.0;
};

// The least ratio of a run's mean power per bin to the noise density that
// noise alone reaches only once in about a million runs. Both are sums of
// windowed bins of white noise, each a scaled chi-square of about 2 B / c
// degrees of freedom (B bins, c the window's correlationBins): their ratio
// is F-distributed, and its quantile comes from Paulson's cube-root
// approximation. The tail is much heavier than a normal spread's at few
// bins, and the noise's own density is known only roughly when few bins
// are left for it: at N = 256 a harmonic must hold some 18 times the noise
// its bins would, at N = 65535 about 5 times.
double clearOfNoise(double runBins, double noiseBins, double correlationBins) {
    const double d1 = 2.0 * runBins / correlationBins;
    const double d2 = 2.0 * noiseBins / correlationBins;
    const double p = 2.0 / (9.0 * d2);
    const double q = 2.0 / (9.0 * d1);
    const double a = 1.0 - p;
    const double b = 1.0 - q;
    const double z2 = kClearOfNoise * kClearOfNoise;
    const double lead = a * a - z2 * p;
    if (lead <= 0.0) {
        return std::numeric_limits<double>::infinity();  // too few noise bins to tell
    }
    const double root = std::sqrt(std::max(0.0, a * a * b * b - lead * (b * b - z2 * q)));
    const double cubeRoot = (a * b + root) / lead;
    return cubeRoot * cubeRoot * cubeRoot;
}

}  // namespace

std::optional<std::size_t> resultsToSeparate(double frequency) {
    const double f = foldedFrequency(frequency);
    // DC lies f N bins from the tone, its mirror image at 1 - f (1 - 2f) N.
    double nearest = std::min(f, 1.0 - 2.0 * f);
    for (std::size_t h = kFirstHarmonic; h < kFirstHarmonic + kHarmonicCount; ++h) {
        nearest = std::min(nearest, std::abs(foldedFrequency(static_cast<double>(h) * f) - f));
    }
    // Below a millionth of the rate no block of 65535 results or fewer would
    // do, nor any that rounding leaves meaning to.
    constexpr double kNoSeparation = 1e-9;
    if (nearest < kNoSeparation) {
        return std::nullopt;
    }
    // A frequency a hair off a whole number of bins (a fitted 50 Hz, say) still
    // needs only the whole number.
    constexpr double kRounding = 0.05;
    const double results = static_cast<double>(kSeparationBins) / nearest;
    return static_cast<std::size_t>(std::ceil(results - kRounding));
}

namespace {

// A line's power lies within its main lobe, some 4 bins either side under
// the window; the bins from kNeighbourFrom to kNeighbourTo bins away on either
// side are its neighbourhood, where a tone leaves the noise alone.
constexpr std::size_t kNeighbourFrom = 5;
constexpr std::size_t kNeighbourTo = 12;
// Local peaks tried, largest first, for one that is a line.
constexpr std::size_t kMostCandidates = 32;

// Whether the bin `peak` stands out of its neighbourhood as a line does:
// kToneProminence over the median of what each neighbour says the peak
// would hold were the neighbourhood a drift's continuum falling as 1 / f^2
// (a random walk's; flicker noise falls slower). White noise says the same
// from every neighbour, as a tone in it needs; a drift's continuum, steep
// near DC, says the peak itself, which then stands out of nothing.
bool isLine(const std::vector<double>& power, std::size_t peak) {
    const std::size_t last = power.size() - 1;
    std::vector<double> said;
    const double at = static_cast<double>(peak);
    for (std::size_t distance = kNeighbourFrom; distance <= kNeighbourTo; ++distance) {
        for (const bool above : {false, true}) {
            if (!above && distance >= peak) {
                continue;  // bin 0 and below: DC's, with the line taken out
            }
            const std::size_t bin = above ? peak + distance : peak - distance;
            if (bin > last) {
                continue;
            }
            const double ratio = static_cast<double>(bin) / at;
            said.push_back(power[bin] * ratio * ratio);
        }
    }
    if (said.empty()) {
        return true;
    }
    const auto median = said.begin() + static_cast<std::ptrdiff_t>(said.size() / 2);
    std::nth_element(said.begin(), median, said.end());
    return power[peak] >= kToneProminence * *median;
}

// The largest local peak above DC that stands out of the median bin and is
// a line (isLine).
std::optional<std::size_t> tonePeak(const Spectrum& spectrum) {
    const std::vector<double>& power = spectrum.power;
    if (spectrum.length < kMinLength || power.size() != spectrum.length / 2 + 1) {
        return std::nullopt;
    }
    const std::size_t last = power.size() - 1;
    std::vector<std::size_t> peaks;
    for (std::size_t k = 1; k <= last; ++k) {
        if (power[k] > 0.0 && power[k] >= power[k - 1] && (k == last || power[k] >= power[k + 1])) {
            peaks.push_back(k);
        }
    }
    if (peaks.empty()) {
        return std::nullopt;
    }
    const std::size_t tried = std::min(kMostCandidates, peaks.size());
    const auto larger = [&power](std::size_t a, std::size_t b) { return power[a] > power[b]; };
    std::partial_sort(peaks.begin(), peaks.begin() + static_cast<std::ptrdiff_t>(tried),
                      peaks.end(), larger);
    std::vector<double> ranked(power.begin() + 1, power.end());
    const auto median = ranked.begin() + static_cast<std::ptrdiff_t>(ranked.size() / 2);
    std::nth_element(ranked.begin(), median, ranked.end());
    for (std::size_t i = 0; i < tried; ++i) {
        const std::size_t peak = peaks[i];
        if (power[peak] < kToneProminence * *median) {
            return std::nullopt;  // nor will any smaller one
        }
        if (isLine(power, peak)) {
            return peak;
        }
    }
    return std::nullopt;
}

// The power over the lobe around `peak` and its power-weighted centre in
// cycles per sample: the tone's frequency to a small fraction of a bin
// wherever it falls between bins.
struct LobeSum {
    double power = 0.0;
    double frequency = 0.0;
};

LobeSum lobeSum(const Spectrum& spectrum, std::size_t peak) {
    const Lobe lobe = lobeAround(peak, spectrum.power.size() - 1);
    LobeSum sum;
    double moment = 0.0;
    for (std::size_t k = lobe.lo; k <= lobe.hi; ++k) {
        sum.power += spectrum.power[k];
        moment += static_cast<double>(k) * spectrum.power[k];
    }
    sum.frequency = moment / sum.power / static_cast<double>(spectrum.length);
    return sum;
}

}  // namespace

std::optional<Tone> findTone(const Spectrum& spectrum) {
    const std::optional<std::size_t> peak = tonePeak(spectrum);
    if (!peak) {
        return std::nullopt;
    }
    return Tone{*peak, lobeSum(spectrum, *peak).frequency};
}

std::optional<ToneFigures> toneFigures(const Spectrum& spectrum,
                                       const std::optional<SineFit>& fit) {
    const std::optional<Tone> tone = findTone(spectrum);
    if (!tone) {
        return std::nullopt;
    }
    return toneFigures(spectrum, *tone, fit);
}

ToneFigures toneFigures(const Spectrum& spectrum, const Tone& tone,
                        const std::optional<SineFit>& fit) {
    const std::size_t length = spectrum.length;
    const std::vector<double>& power = spectrum.power;
    const std::size_t last = power.size() - 1;
    ToneFigures figures;
    const std::size_t peak = tone.bin;
    figures.fundamentalBin = peak;
    const Lobe fundamental = lobeAround(peak, last);
    const double lobePower = lobeSum(spectrum, peak).power;
    const double frequency = tone.frequency;
    // Where the lobes are not separated the fit knows the frequency better.
    const double separatedFrequency = fit ? fit->frequency : frequency;

    const bool clearOfDc = peak >= kSeparationBins;
    const bool clearOfMirror = 2 * peak + kSeparationBins <= length;
    if (!clearOfDc || !clearOfMirror) {
        figures.overlap = clearOfDc ? ToneFigures::Overlap::HalfRate : ToneFigures::Overlap::Dc;
        // There the lobe blurs with DC or the mirror image: without the fit
        // its centre is no frequency to count results by.
        if (fit) {
            figures.resultsToSeparate = resultsToSeparate(fit->frequency);
        }
        return figures;
    }
    figures.frequency = frequency;

    std::array<std::size_t, kHarmonicCount> harmonicBins{};
    bool harmonicsClear = true;
    for (std::size_t i = 0; i < kHarmonicCount; ++i) {
        const double harmonic =
            foldedFrequency(static_cast<double>(kFirstHarmonic + i) * frequency);
        harmonicBins[i] = std::min(
            last, static_cast<std::size_t>(std::lround(harmonic * static_cast<double>(length))));
        if (harmonicsClear && distance(harmonicBins[i], peak) < kSeparationBins) {
            harmonicsClear = false;
            figures.overlap = ToneFigures::Overlap::Harmonic;
            figures.overlappingHarmonic = kFirstHarmonic + i;
        }
    }

    std::vector<Role> roles(power.size(), Role::Noise);
    const auto mark = [&roles](const Lobe& lobe, Role role) {
        std::fill(roles.begin() + static_cast<std::ptrdiff_t>(lobe.lo),
                  roles.begin() + static_cast<std::ptrdiff_t>(lobe.hi + 1), role);
    };
    mark(lobeAround(0, last), Role::Dc);
    mark(fundamental, Role::Signal);
    for (const std::size_t bin : harmonicBins) {
        const Lobe lobe = lobeAround(bin, last);
        // A harmonic in DC's lobe was cut with the mean: its bins are DC's.
        // One beside the fundamental leaves the fundamental's bins alone.
        for (std::size_t k = lobe.lo; k <= lobe.hi; ++k) {
            if (roles[k] == Role::Noise || roles[k] == Role::Harmonic) {
                roles[k] = bin <= 2 * kLobeBins ? Role::Dc : Role::Harmonic;
            }
        }
    }

    Sum noise;
    double largestNoiseBin = 0.0;
    for (std::size_t k = 0; k <= last; ++k) {
        if (roles[k] == Role::Noise) {
            const double bandwidth = bandwidthOf(k, length);
            noise.power += power[k];
            noise.bandwidth += bandwidth;
            largestNoiseBin = std::max(largestNoiseBin, power[k] / bandwidth);
        }
    }
    const double density = noise.bandwidth > 0.0 ? noise.power / noise.bandwidth : 0.0;
    const double signal = std::max(
        0.0, lobePower - density * static_cast<double>(fundamental.hi - fundamental.lo + 1));
    figures.power = signal > 0.0 ? signal : lobePower;
    if (!harmonicsClear) {
        figures.resultsToSeparate = resultsToSeparate(separatedFrequency);
        return figures;
    }

    ToneFigures::Spectral spectral;
    spectral.signalPower = *figures.power;
    const double points = static_cast<double>(length);
    // The harmonics, run by run of adjacent harmonic bins: lobes that touch
    // are one sum. Every run competes for the largest spur, its power less
    // the noise its bins hold, whether it is counted as a harmonic or not.
    double largestSpur = largestNoiseBin * spectrum.noiseBandwidthBins;
    bool anyCounted = false;
    for (std::size_t k = 0; k <= last;) {
        if (roles[k] != Role::Harmonic) {
            ++k;
            continue;
        }
        const std::size_t first = k;
        Sum run;
        for (; k <= last && roles[k] == Role::Harmonic; ++k) {
            run.power += power[k];
            run.bandwidth += bandwidthOf(k, length);
        }
        const double excess = run.power - density * run.bandwidth;
        largestSpur = std::max(largestSpur, excess);
        if (run.power <=
            density * run.bandwidth *
                clearOfNoise(run.bandwidth, noise.bandwidth, spectrum.correlationBins)) {
            continue;
        }
        anyCounted = true;
        spectral.harmonicPower += excess;
        for (std::size_t i = 0; i < kHarmonicCount; ++i) {
            if (harmonicBins[i] >= first && harmonicBins[i] < k) {
                spectral.harmonicBins[i] = harmonicBins[i];
            }
        }
    }

    // The noise over the band: the sine fit's residual, the tone, its
    // harmonics and the line fitted out, when the fit is of this tone; else
    // the density times the band.
    spectral.noisePower = density * points / 2.0;
    if (fit && std::abs(fit->frequency - frequency) * points < 1.0 && fit->residualPower > 0.0) {
        spectral.noisePower = fit->residualPower;
    }

    const double s = spectral.signalPower;
    spectral.snr = decibels(s / spectral.noisePower);
    if (anyCounted) {
        spectral.thd = decibels(spectral.harmonicPower / s);
    }
    spectral.sinad = decibels(s / (spectral.noisePower + spectral.harmonicPower));
    spectral.sfdr = decibels(s / largestSpur);
    spectral.enob = (spectral.sinad - 1.76) / 6.02;
    figures.spectral = spectral;
    return figures;
}

}  // namespace orv::analysis
