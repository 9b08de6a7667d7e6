#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times orvellin.analyze against numpy doing the same sums and FFT on the
same block, in the same process:

    PYTHONPATH=build/python module_vs_numpy.py [--count N] [--repeats N]

The block is numpy_figures.py's (a tone 1 dB below full scale between bins,
2nd and 3rd harmonics, 3 codes of noise) as an int32 array. orvellin.analyze
gives every figure of `orvellin-cli analyze --json` as a dict: the noise
figures, the windowed spectrum and its tone figures, and the sine fit. numpy
does numpy_figures.py's steps: mean and standard deviation, the histogram
and the spectrum (its sums and FFT), then those and its sine fit. Each runs
once untimed, then N times; prints the medians in milliseconds and the
module's time as a share of numpy's.
"""

import argparse
import statistics
import time

import numpy as np

import numpy_figures as nf
import orvellin


def median_ms(step, repeats):
    step()
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        step()
        times.append((time.perf_counter() - start) * 1e3)
    return statistics.median(times), min(times), max(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--count", type=int, default=65535)
    parser.add_argument("--repeats", type=int, default=50)
    options = parser.parse_args()
    codes = nf.test_block(options.count)
    as_list = codes.tolist()
    n = np.arange(options.count)
    window = sum((-1) ** k * a * np.cos(2 * np.pi * k * n / options.count)
                 for k, a in enumerate(nf.BH7))
    peak = int(np.argmax(nf.spectrum(codes, window)[1:])) + 1
    frequency = peak / options.count

    def sums_and_fft():
        return nf.noise(codes), nf.histogram(codes), nf.spectrum(codes, window)

    def with_sine_fit():
        return sums_and_fft(), nf.sine_fit(codes, frequency)

    steps = [
        ("orvellin.analyze, int32 array", lambda: orvellin.analyze(codes, gain=1, vref=2.5, rate_sps=30000)),
        ("orvellin.analyze, list of ints", lambda: orvellin.analyze(as_list, gain=1, vref=2.5, rate_sps=30000)),
        ("numpy: noise, histogram, spectrum", sums_and_fft),
        ("numpy: the same and the sine fit", with_sine_fit),
    ]
    print("orvellin %s beside numpy %s, %d samples, median of %d runs after one warm-up"
          % (orvellin.__version__, np.__version__, options.count, options.repeats))
    medians = {}
    for name, step in steps:
        medians[name], fastest, slowest = median_ms(step, options.repeats)
        print("  %-36s %8.3f ms   (%.3f to %.3f)" % (name, medians[name], fastest, slowest))
    module = medians["orvellin.analyze, int32 array"]
    print("orvellin.analyze of the array, as a share of numpy's time")
    for name in ("numpy: noise, histogram, spectrum", "numpy: the same and the sine fit"):
        print("  %-36s %8.3f" % (name, module / medians[name]))


if __name__ == "__main__":
    main()
