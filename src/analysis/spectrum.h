// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orv::analysis {

// The one-sided spectrum of a block: its straight line under the window
// removed (so that DC reads nothing and a drift leaves no false rise),
// 7-term Blackman-Harris window, bins 0 to N/2 of an N-point transform (N
// the block's length).
struct Spectrum {
    std::size_t length = 0;  // N
    // Per bin, 2|X|^2 / (N x sum of w^2): summed over a tone's main lobe it is
    // the tone's power (A^2 / 2 for amplitude A codes), summed over noise the
    // noise power, in codes^2. DC and, for even N, the Nyquist bin N/2 have no
    // mirror image and are not doubled (|X|^2 / (N x sum of w^2)), so the bins
    // add up to the block's windowed mean square (Parseval).
    std::vector<double> power;
    // Per bin, the magnitude in dB relative to full scale: a sine of amplitude
    // 2^23 codes centred on a bin reads 0 dBFS there (20 log10 of
    // 2|X| / (2^23 x sum of w); DC and Nyquist undoubled, as above). A bin of
    // no power reads kFloorDbfs, and none reads less.
    std::vector<double> dbfs;
    // The window's equivalent noise bandwidth, in bins: N sum(w^2) / sum(w)^2.
    // A tone's peak bin holds its power over this many bins when the tone sits
    // on the bin (less when it falls between).
    double noiseBandwidthBins = 0.0;
    // How far the window spreads white noise's bins into one another:
    // N sum(w^4) / sum(w^2)^2. The power summed over B adjacent bins of white
    // noise of density rho varies about its mean rho B with a standard
    // deviation of about rho sqrt(B x this).
    double correlationBins = 0.0;

    // Bin k's frequency in cycles per sample: k / N. Times the data rate for Hz.
    double binFrequency(std::size_t bin) const {
        return length ? static_cast<double>(bin) / static_cast<double>(length) : 0.0;
    }
};

inline constexpr double kFloorDbfs = -300.0;

// The 7-term Blackman-Harris window of `length` points (periodic form, for
// spectral analysis), peak 1.
std::vector<double> blackmanHarris7(std::size_t length);

// FFTW's plans, kept between runs in the file `path` (FFTW's "wisdom"), so
// that a program that analyses one block a run (orvellin-cli analyze) plans
// each length once, not every run: making the plan is most of a first
// analysis of a length (4 of 5 ms for 65535 results, 17 of 22 ms for the
// prime 65521; with the file, 0.4 and 6 ms). The file is read before the
// first plan made after this call and written again, beside it and renamed
// into place, whenever a plan adds to it. A missing, unreadable or foreign
// file is ignored and a failed write changes nothing: the plan is made
// anyway. An empty path (the default) keeps no file. Thread-safe.
void keepPlansIn(std::string path);

// Where a user's programs keep it: $XDG_CACHE_HOME/orvellin/fftw-wisdom, else
// $HOME/.cache/orvellin/fftw-wisdom; empty when neither variable is set.
std::string defaultPlanFile();

// Computes spectra with FFTW (double precision: single is not enough for 24
// bits). Transform plans and windows are made once per length and kept (up to
// eight lengths; a ninth starts the set afresh), so that a window following
// block after block of one length plans only once. Plans are made with
// FFTW_ESTIMATE, without trial runs: any length, primes included, plans in
// tens of milliseconds at most.
//
// Threads: an analyser is not thread-safe; use one per thread. FFTW's planner
// is not thread-safe across the whole process, so every analyser makes and
// destroys plans under one process-wide lock; other code in the process must
// not call FFTW's planner meanwhile. Executing plans needs no lock.
class SpectrumAnalyser {
public:
    SpectrumAnalyser();
    ~SpectrumAnalyser();
    SpectrumAnalyser(const SpectrumAnalyser&) = delete;
    SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;

    // Empty (length 0) for fewer than two codes; any length up to 65535.
    Spectrum spectrum(std::span<const std::int32_t> codes);

private:
    struct Plan;
    Plan& planFor(std::size_t length);
    std::map<std::size_t, std::unique_ptr<Plan>> plans_;
};

}  // namespace orv::analysis
