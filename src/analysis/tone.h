// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "analysis/sine_fit.h"
#include "analysis/spectrum.h"

namespace orv::analysis {

// Half-width of a tone's lobe under the 7-term Blackman-Harris window, in
// bins: DC, the fundamental and each harmonic span their bin +- this (the
// main lobe is +-4 bins; the rest keeps the first sidelobes' leakage of a
// full-scale tone in its lobe).
inline constexpr std::size_t kLobeBins = 7;
inline constexpr std::size_t kHarmonicCount = 5;  // 2nd to 6th

// A tone must stand out of the noise to have figures: its bin at least
// kToneProminence (20 dB) over the median bin, and as much over its own
// neighbourhood (see findTone). The largest bin of white
// noise alone lies near ln(N/2) times the mean bin, about 12 dB over the
// median for N = 65535, so a block of noise alone (a shorted input) has no
// tone figures, rather than an SNR of -15 dB for a noise peak; a tone far
// below the noise in power still stands out by the transform's gain.
inline constexpr double kToneProminence = 100.0;

// The single-tone figures of a spectrum, accounted as IEEE 1241 does.
//
// The fundamental is the largest bin above DC (bin 0). Its lobe holds its
// power only when it stands clear (no bin shared) of DC's lobe, of its own
// mirror image's beyond half the rate, and of its harmonics 2 to 6 (each at
// h times its frequency, folded into the band); only then are SNR, THD,
// SINAD, SFDR and ENOB given.
//
// The noise density is the mean power per bin of the noise bins: every bin
// in no lobe. The fundamental's power S is its lobe's power less the noise
// those bins hold at that density; likewise each harmonic's (harmonics
// whose lobes touch are taken as one), counted only when what is left
// stands clear of the noise's own spread there (see tone.cpp). The noise
// is counted once, as noise, over the whole band from DC to half the rate:
// the sine fit's residual when the fit is of this tone (the fundamental,
// its harmonics, the offset and the line fitted out: N - p degrees of
// freedom at any length, where the bins between the lobes are a few
// dozen at N = 256), else the density times the band.
struct ToneFigures {
    std::size_t fundamentalBin = 0;  // the largest bin
    // Where the fundamental's lobe is clear of DC's and its mirror image's:
    // its frequency (cycles per sample, the lobe's power-weighted centre)
    // and power (codes^2, A^2 / 2 for amplitude A), from the spectrum.
    // Otherwise nothing here: BlockFigures takes them from the sine fit.
    std::optional<double> frequency;
    std::optional<double> power;

    // Present when the fundamental's lobe is clear of DC's, its mirror
    // image's and its harmonics'; otherwise `resultsToSeparate` says why.
    struct Spectral {
        // The counted harmonics' bins (2nd to 6th), for the plot's markers.
        std::array<std::optional<std::size_t>, kHarmonicCount> harmonicBins{};
        double signalPower = 0.0;    // codes^2, noise taken out
        double harmonicPower = 0.0;  // codes^2, noise taken out; 0 when none counted
        double noisePower = 0.0;     // codes^2, over the whole band
        double snr = 0.0;            // dB, 10 log(S / noise)
        // dBc, 10 log(H / S); nothing when no harmonic stands clear of the noise.
        std::optional<double> thd;
        double sinad = 0.0;  // dB, 10 log(S / (noise + H)); equals SNR without harmonics
        // dBc: S over the largest other component, a harmonic lobe's power
        // less its noise, counted or not, or the largest noise bin's power
        // times the window's noise bandwidth.
        double sfdr = 0.0;
        double enob = 0.0;  // bits, (SINAD - 1.76) / 6.02
    };
    std::optional<Spectral> spectral;

    // When `spectral` is nothing: which lobe the fundamental's shares bins
    // with (the first found: DC's, then its mirror image's beyond half the
    // rate, then its harmonics' from the 2nd), and the harmonic's order.
    enum class Overlap { None, Dc, HalfRate, Harmonic };
    Overlap overlap = Overlap::None;
    std::size_t overlappingHarmonic = 0;  // 2 to 6 for Overlap::Harmonic
    // When `spectral` is nothing: the fewest results that would separate the
    // lobes at this frequency, or nothing when no length does (a harmonic
    // folds onto the fundamental itself) or when the lobe overlaps DC's or
    // its mirror image's and there is no fit to tell the frequency.
    std::optional<std::size_t> resultsToSeparate;
};

// The fewest results that put a tone of `frequency` (cycles per sample,
// 0 to 0.5) clear of DC's lobe, of its mirror image's and of its
// harmonics' 2 to 6: each lobe's centre at least 2 x kLobeBins + 1 bins from
// the fundamental's. Nothing when no length does (a harmonic folds onto the
// fundamental itself, or the frequency is 0 or half the rate).
std::optional<std::size_t> resultsToSeparate(double frequency);

// The tone in a spectrum: its largest line above DC, and its frequency
// (cycles per sample), the lobe's power-weighted centre, a start for the
// sine fit. A line is a local peak kToneProminence over the median bin and
// over what its neighbours, 5 to 12 bins away, would put at its place were
// they a drift's continuum falling as 1 / f^2: a random walk or flicker
// noise, whose lowest bins stand far over the median, has none.
struct Tone {
    std::size_t bin = 0;
    double frequency = 0.0;
};

// Nothing when the spectrum is too short (fewer than 64 points), holds no
// power above DC, or holds no line that stands out (of the 32 largest local
// peaks).
std::optional<Tone> findTone(const Spectrum& spectrum);

// The figures of `tone`, found in `spectrum` by findTone(). `fit` is the
// sine fit of the same block, if any: its residual may give the noise
// (above) and, where the lobes are not separated, its frequency the results
// that would be.
ToneFigures toneFigures(const Spectrum& spectrum, const Tone& tone,
                        const std::optional<SineFit>& fit = std::nullopt);

// Both at once: nothing where findTone() is nothing.
std::optional<ToneFigures> toneFigures(const Spectrum& spectrum,
                                       const std::optional<SineFit>& fit = std::nullopt);

}  // namespace orv::analysis
