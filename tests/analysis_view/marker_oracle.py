#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the Block view's marker figures against numpy.

    marker_oracle.py PATH-TO-orvellin-marker-dump

Makes blocks (noise on a large offset, where a one-pass variance would lose
its digits; a tone; the converter's extreme codes; a constant block), puts
the markers on ranges of them (whole, one sample, swapped, past the end),
runs the dump and works the figures out again with numpy on the same
range: np.mean, np.std (over n), np.ptp, samples apart over the rate.
Exits 1, naming each figure that differs.
"""
import os
import subprocess
import sys
import tempfile

import numpy as np

LOWEST, HIGHEST = -(1 << 23), (1 << 23) - 1


def blocks(rng):
    n = 65535
    yield "noise on an offset", np.clip(np.round(8_000_000 + rng.normal(0, 3.5, n)), LOWEST, HIGHEST)
    t = np.arange(4999)
    yield "tone", np.round(3e6 * np.sin(2 * np.pi * 13.7 * t / t.size))
    extremes = rng.integers(LOWEST, HIGHEST + 1, 1000)
    extremes[[3, 700]] = [LOWEST, HIGHEST]
    yield "extreme codes", extremes
    yield "constant", np.full(17, -5)


def ranges(n, rng):
    yield 1, n
    yield n, 1
    yield 1, 1
    yield n, n + 10
    for _ in range(4):
        a, b = rng.integers(1, n + 1, 2)
        yield int(a), int(b)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    dump = sys.argv[1]
    rng = np.random.default_rng(20261213)
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "block.txt")
        for name, codes in blocks(rng):
            codes = codes.astype(np.int64)
            np.savetxt(path, codes, fmt="%d")
            for rate in (1000.0, 7.5, 0.0):
                for a, b in ranges(codes.size, rng):
                    out = subprocess.run([dump, path, str(a), str(b), repr(rate)],
                                         capture_output=True, text=True, check=True).stdout
                    got = dict(line.split("=", 1) for line in out.split())
                    first = max(1, min(a, b, codes.size))
                    last = min(max(a, b), codes.size)
                    part = codes[first - 1:last].astype(np.float64)
                    expected = {
                        "first": first,
                        "last": last,
                        "mean": np.mean(part),
                        "rms": np.std(part),
                        "peak_to_peak": np.ptp(part),
                        "seconds": (last - first) / rate if rate > 0 else None,
                    }
                    for key, want in expected.items():
                        have = None if got[key] == "none" else float(got[key])
                        scale = max(abs(want or 0.0), 1.0)
                        if (have is None) != (want is None) or (
                                want is not None and abs(have - want) > 1e-9 * scale):
                            failures.append(f"{name}, markers {a} and {b} at {rate} SPS: "
                                            f"{key} {have} against numpy's {want}")
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
