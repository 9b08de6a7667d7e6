#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times the analysis figures' work done with numpy and scipy, in one
process, for comparison with orvellin-bench-analysis on the same block:

    numpy_figures.py [--count N] [--repeats N] [--ours-ms MS]

The same block (a tone 1 dB below full scale between bins, 2nd and 3rd
harmonics at -100 and -110 dBc, 3 codes of noise, its own random draw), and
the same sums: mean and standard deviation, a histogram of whole-code bins,
the 7-term Blackman-Harris window (made once, as the tool keeps it) and
numpy's real FFT to power per bin, and a four-parameter sine fit
(Gauss-Newton on the frequency with np.linalg.lstsq, five steps from the
spectrum's peak, which is as many as it needs here); then what the noise's
uncertainty and density take in scipy: the chi-square interval
(scipy.stats.chi2.ppf), the expected range (scipy.integrate.quad), the
lag-1 autocorrelation and K^2 (scipy.stats.normaltest), a least-squares fit
of the tone and harmonics 2 to 6 at the fitted frequency
(np.linalg.lstsq), and Welch's density of what it leaves
(scipy.signal.welch, Hann, 8 segments or more, detrend='linear') with its
median. Prints the median of each and of all together, in milliseconds;
given --ours-ms (the tool's every-figure median), whether that is at most
half of numpy and scipy's.
"""

import argparse
import statistics
import time

import numpy as np
from scipy import integrate, signal, stats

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


def uncertainty(codes):
    n = len(codes)
    rms = codes.std()
    interval = (rms * np.sqrt(n / stats.chi2.ppf(0.975, n - 1)),
                rms * np.sqrt(n / stats.chi2.ppf(0.025, n - 1)))
    expected_range = integrate.quad(
        lambda x: 1 - stats.norm.cdf(x) ** n - stats.norm.sf(x) ** n, -12, 12, limit=200)[0]
    deviations = codes - codes.mean()
    lag1 = np.dot(deviations[:-1], deviations[1:]) / np.dot(deviations, deviations)
    return interval, expected_range * rms, lag1, stats.normaltest(codes).pvalue


def joint_fit(codes, omega):
    """Least squares of an offset and the tone and its harmonics 2 to 6."""
    t = np.arange(len(codes))
    columns = [np.ones(len(codes))]
    for order in range(1, 7):
        columns += [np.cos(order * omega * t), np.sin(order * omega * t)]
    matrix = np.column_stack(columns)
    solution, *_ = np.linalg.lstsq(matrix, codes.astype(float), rcond=None)
    return codes - matrix @ solution


def density(residual):
    segment = 1 << int(np.floor(np.log2(2 * len(residual) / 9)))
    _, values = signal.welch(residual, fs=1.0, window="hann", nperseg=segment,
                             noverlap=segment // 2, detrend="linear")
    return np.sqrt(np.median(values[5:-1]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--count", type=int, default=65535)
    parser.add_argument("--repeats", type=int, default=50)
    parser.add_argument("--ours-ms", type=float)
    options = parser.parse_args()
    codes = test_block(options.count)
    n = np.arange(options.count)
    window = sum((-1) ** k * a * np.cos(2 * np.pi * k * n / options.count)
                 for k, a in enumerate(BH7))
    peak = int(np.argmax(spectrum(codes, window)[1:])) + 1
    omega = sine_fit(codes, peak / options.count)

    def everything():
        fitted = sine_fit(codes, peak / options.count)
        return (noise(codes), uncertainty(codes), histogram(codes), spectrum(codes, window),
                density(joint_fit(codes, fitted)))

    steps = {
        "noise figures": lambda: noise(codes),
        "uncertainty (chi2, range, K^2)": lambda: uncertainty(codes),
        "histogram": lambda: histogram(codes),
        "spectrum (numpy FFT)": lambda: spectrum(codes, window),
        "sine fit (four parameters)": lambda: sine_fit(codes, peak / options.count),
        "joint fit (harmonics 2 to 6)": lambda: joint_fit(codes, omega),
        "density (scipy welch)": lambda: density(codes.astype(float)),
        "all of them": everything,
    }
    print("numpy %s, %d samples, median of %d runs after one warm-up"
          % (np.__version__, options.count, options.repeats))
    medians = {}
    for name, step in steps.items():
        step()
        times = []
        for _ in range(options.repeats):
            start = time.perf_counter()
            step()
            times.append((time.perf_counter() - start) * 1e3)
        medians[name] = statistics.median(times)
        print("  %-36s %8.3f ms" % (name, medians[name]))
    if options.ours_ms is not None:
        half = medians["all of them"] / 2
        print("  every figure here %.3f ms, goal at most half of numpy and scipy's (%.3f ms): %s"
              % (options.ours_ms, half, "yes" if options.ours_ms <= half else "no"))


if __name__ == "__main__":
    main()
