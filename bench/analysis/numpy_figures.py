#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times the analysis figures' work done with numpy, for comparison with
orvellin-bench-analysis on the same block:

    numpy_figures.py [--count N] [--repeats N]

The same block (a tone 1 dB below full scale between bins, 2nd and 3rd
harmonics at -100 and -110 dBc, 3 codes of noise, its own random draw), and
the same sums: mean and standard deviation, a histogram of whole-code bins,
the 7-term Blackman-Harris window (made once, as the tool keeps it) and
numpy's real FFT to power per bin, and a four-parameter sine fit
(Gauss-Newton on the frequency with np.linalg.lstsq, five steps from the
spectrum's peak, which is as many as it needs here). Prints the median of
each and of all together, in milliseconds.
"""

import argparse
import statistics
import time

import numpy as np

BH7 = [0.27105140069342, 0.43329793923448, 0.21812299954311, 0.06592544638803,
       0.01081174209837, 0.00077658482522, 0.00001388721735]


def test_block(count):
    rng = np.random.default_rng(12345)
    n = np.arange(count)
    phase = 2.0 * np.pi * 1234.567 * n / count
    amplitude = 8388607.0 * 10 ** (-1.0 / 20.0)
    value = amplitude * (np.sin(phase) + 1e-5 * np.sin(2 * phase)
                         + 10 ** (-110.0 / 20.0) * np.sin(3 * phase))
    return np.rint(value + rng.normal(0.0, 3.0, count)).astype(np.int32)


def noise(codes):
    return codes.mean(), codes.std()


def histogram(codes):
    span = int(codes.max()) - int(codes.min()) + 1
    width = 1 if span <= 1024 else -(-span // 256)
    edges = np.arange(codes.min() - 0.5, codes.max() + width, width)
    return np.histogram(codes, edges)[0]


def spectrum(codes, window):
    x = codes - codes.mean()
    x = x - np.dot(x, window) / window.sum()
    return np.abs(np.fft.rfft(x * window)) ** 2


def sine_fit(codes, frequency):
    y = codes.astype(float)
    t = np.arange(len(y)) - (len(y) - 1) / 2.0
    omega = 2.0 * np.pi * frequency
    for _ in range(5):
        c, s = np.cos(omega * t), np.sin(omega * t)
        (a, b, offset), *_ = np.linalg.lstsq(np.column_stack([c, s, np.ones_like(t)]), y,
                                             rcond=None)
        columns = np.column_stack([c, s, np.ones_like(t), t * (b * c - a * s)])
        step, *_ = np.linalg.lstsq(columns, y - (a * c + b * s + offset), rcond=None)
        omega += step[3]
    return omega


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--count", type=int, default=65535)
    parser.add_argument("--repeats", type=int, default=50)
    options = parser.parse_args()
    codes = test_block(options.count)
    n = np.arange(options.count)
    window = sum((-1) ** k * a * np.cos(2 * np.pi * k * n / options.count)
                 for k, a in enumerate(BH7))
    peak = int(np.argmax(spectrum(codes, window)[1:])) + 1
    steps = {
        "noise figures": lambda: noise(codes),
        "histogram": lambda: histogram(codes),
        "spectrum (numpy FFT)": lambda: spectrum(codes, window),
        "sine fit (four parameters)": lambda: sine_fit(codes, peak / options.count),
        "all of them": lambda: (noise(codes), histogram(codes), spectrum(codes, window),
                                sine_fit(codes, peak / options.count)),
    }
    print("numpy %s, %d samples, median of %d runs after one warm-up"
          % (np.__version__, options.count, options.repeats))
    for name, step in steps.items():
        step()
        times = []
        for _ in range(options.repeats):
            start = time.perf_counter()
            step()
            times.append((time.perf_counter() - start) * 1e3)
        print("  %-36s %8.3f ms" % (name, statistics.median(times)))


if __name__ == "__main__":
    main()
