#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the noise uncertainty and the averaged density against scipy.

    scipy_oracle.py PATH-TO-orvellin-statistics-dump

Makes a few blocks (Gaussian noise of several RMS and lengths, uniform and
two-level blocks, a tone over noise, odd lengths and segments), runs the
dump on each and checks:

- the K^2 normality p-value against scipy.stats.normaltest (1e-9
  relative);
- the averaged density, for each window and a default and a chosen
  segment (odd ones too), against scipy.signal.welch with fs=1, half
  overlap and detrend='linear' (1e-9 relative to each bin, plus 1e-12 of
  the largest), on the codes less a whole code near their mean;
- the RMS noise interval holding the block's RMS.

Exits 1, naming each figure that differs, on any mismatch.
"""
import subprocess
import sys

try:
    import numpy as np
    import scipy
    from scipy import signal, stats
except ImportError:
    sys.exit("scipy_oracle.py: this interpreter (%s) has no scipy; install python3-scipy"
             % sys.executable)

WINDOWS = {"hann": "hann", "blackman-harris": "blackmanharris", "flat-top": "flattop"}


def gaussian(rng, length, rms, mean=0.0):
    return np.round(mean + rms * rng.standard_normal(length)).astype(np.int64)


def blocks():
    rng = np.random.default_rng(20261214)
    yield "gaussian 1000, 50 codes", gaussian(rng, 1000, 50.0, 1e5)
    yield "gaussian 65535, 3 codes", gaussian(rng, 65535, 3.0, -2e6)
    yield "gaussian 201, 10 codes", gaussian(rng, 201, 10.0)
    yield "gaussian 20, 30 codes: the fewest", gaussian(rng, 20, 30.0)
    yield "uniform 500", rng.integers(-100, 101, 500)
    yield "two levels 300", np.where(rng.random(300) < 0.5, -40, 40)
    n = np.arange(12345)
    tone = 3000.0 * np.sin(2 * np.pi * 0.0123 * n) + 5.0 * rng.standard_normal(n.size)
    yield "tone over noise, 12345", np.round(tone).astype(np.int64)


def dump(program, codes, segment=None, window="hann"):
    command = [program, "--window", window]
    if segment is not None:
        command += ["--segment", str(segment)]
    result = subprocess.run(command, input="\n".join(str(c) for c in codes), capture_output=True,
                            text=True, check=True)
    figures = {}
    for line in result.stdout.splitlines():
        name, _, value = line.partition("=")
        figures[name] = None if value == "none" else value
    return figures


def numbers(text):
    return np.array([float(x) for x in text.split(",")])


def check_block(program, name, codes):
    problems = []
    figures = dump(program, codes)
    k2, p = stats.normaltest(codes)
    ours = figures["normality_p"]
    if ours is None or abs(float(ours) - p) > 1e-9 * p + 1e-300:
        problems.append("normality_p %s, scipy %r (K^2 %r)" % (ours, p, k2))

    rms = float(np.std(codes))
    low, high = numbers(figures["rms_ci95"])
    if not low < rms < high:
        problems.append("rms_ci95 %r..%r does not hold the RMS %r" % (low, high, rms))

    if figures["segment"] is None:  # too short to average
        segments = []
    else:
        default_segment = int(figures["segment"])
        segments = [(default_segment, window) for window in WINDOWS]
        segments.append((max(16, len(codes) // 5 | 1), "hann"))  # odd, not the default
    for segment, window in segments:
        ours = figures if (segment, window) == (default_segment, "hann") else dump(
            program, codes, segment, window)
        # Less a whole code near the mean, which no line-removed segment
        # sees: scipy's line removal loses digits to a large offset.
        centred = (codes - int(np.round(np.mean(codes)))).astype(float)
        frequency, density = signal.welch(centred, fs=1.0, window=WINDOWS[window],
                                          nperseg=segment, noverlap=segment // 2,
                                          detrend="linear", scaling="density")
        our_frequency = numbers(ours["frequency"])
        our_density = numbers(ours["density"])
        if our_density.shape != density.shape or not np.allclose(our_frequency, frequency,
                                                                 rtol=1e-12, atol=0):
            problems.append("%s, %d: %d bins, scipy %d" % (window, segment, our_density.size,
                                                           density.size))
            continue
        error = np.abs(our_density - density) / (density + 1e-12 * density.max())
        if error.max() > 1e-9:
            worst = int(np.argmax(error))
            problems.append("%s, %d: bin %d %r, scipy %r" % (window, segment, worst,
                                                             our_density[worst], density[worst]))
    print("%-36s %s" % (name, "differs" if problems else "agrees"))
    for problem in problems:
        print("    " + problem)
    return not problems


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: scipy_oracle.py PATH-TO-orvellin-statistics-dump")
    results = [check_block(sys.argv[1], name, codes) for name, codes in blocks()]
    if not all(results):
        print("%d of %d blocks differ from scipy" % (results.count(False), len(results)))
        return 1
    print("every figure agrees with scipy (scipy %s)" % scipy.__version__)
    return 0


if __name__ == "__main__":
    sys.exit(main())
