#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks every figure of orvellin-figures-dump against numpy.

    numpy_oracle.py PATH-TO-orvellin-figures-dump

Generates blocks of codes (noise, tones with harmonics set at known levels
on and between bins, folded back from beyond half the rate, tones too close
to DC for the spectrum, clipped and constant blocks, odd and prime
lengths), saves each in the tool's text format, runs the dump on it and
works the figures out again here. Exits 1, naming each figure that
differs, on any mismatch.

Where a figure is a plain statistic it is computed the same way and held
exactly: np.mean and np.std for the noise (1e-9 relative), np.histogram on
edges a whole number of codes apart for the histogram (counts exact, the
normal curve to 1e-9), np.fft.rfft of the window built from its
coefficients, on the block less its line fitted under the window
(weighted lstsq), for the spectrum's bins (1e-3 dB; two FFTs round differently,
most in bins some 230 dB below the peak).

The tone figures are worked out by another method altogether: least
squares in the time domain, with no window and no lobes.

- numpy's own fit of the same model: offset, a line, the fundamental and
  its harmonics 2 to 6 at exact multiples of its frequency (each folded as
  it falls; one within a cycle over the block of the tone, of DC or of half
  the rate left out, one within a cycle of a lower harmonic sharing its
  columns), each set of columns solved by np.linalg.lstsq, the frequency
  found on a grid of three-parameter fits over +-2 bins round the strongest
  bin of a Hann-windowed periodogram of the block less its line, then by
  golden-section search of the whole model's residual to its last digits.
  It gives the fundamental (frequency, amplitude A, power A^2 / 2), each
  harmonic's amplitude, their power D, the noise R / (N - p) for p
  parameters and SINAD = (A^2 / 2) / (R / (N - p) + D).
- The harmonics: the same fit, each harmonic's power (a^2 + b^2) / 2 less
  the noise's share in it, sigma^2 (C_aa + C_bb) / 2 from the fit's
  covariance: THD from the harmonics set in the block, SNR from the
  residual.

Our fit is held to numpy's as an optimum: numpy's model at our frequency
must leave numpy's least residual within 1e-6 (relative: 4e-6 dB of
SINAD; numpy's search ends within 1e-12, ours within some 2e-7, a few
billionths of a cycle over the block, where the residual's curvature is
steepest), give our residual power to 1e-6, our SINAD to 1e-4 dB, our
amplitude, offset, line and harmonics' amplitudes to 1e-6 of the tone's
amplitude; our frequency numpy's to 1e-6 cycles over the block; and the
same harmonics folded onto the tone (then no SINAD).

The spectrum's figures differ from the time-domain ones by chance: the
noise density is a mean over at least N/2 - 98 bins that the window
correlates (the squared correlations of a bin with all others add up to
s = N sum(w^4) / sum(w^2)^2 = 3.67), so it varies by sqrt(s / (N/2 - 98))
relatively; numpy's residual by sqrt(2 / N). Our SNR's noise is the same
model's residual as numpy's, so SNR differs only by the signal's spread.
A harmonic of power P over noise D per bin (D = 2 sigma^2 / N) varies by
2 s D P + 15 s D^2 in the spectrum and by 2 D P in the fit: THD and SFDR
may differ by 4.5 standard deviations of those, plus 0.05 dB. The
fundamental's power may differ by 4.5 sqrt(2 (s + 1) D / S) relatively,
its frequency by 1e-3 bin (the lobe's power-weighted centre). With
harmonics some 30 dB or more over the noise in their lobes these bounds
are a few hundredths of a dB, and still see a harmonic counted twice, a
lobe cut short or a noise not scaled to the whole band.

Which figures a block has is known by construction: each case says
whether its tone's lobes are clear of DC, its mirror image and its
harmonics (then every spectral figure), how many results would separate
them (15 / f near DC, to the result), and which harmonics it holds (those
and no others counted).
"""

import math
import os
import subprocess
import sys
import tempfile

try:
    import numpy as np
except ImportError:
    sys.exit("numpy_oracle.py: this interpreter (%s) has no numpy; install python3-numpy "
             "(scripts/setup.sh) or configure with -DORVELLIN_NUMPY_PYTHON=PATH" % sys.executable)

BITS = 24
HALF_SCALE = 2.0 ** 23
MAX_CODE = 2 ** 23 - 1
MIN_CODE = -2 ** 23
FULL_SCALE_POWER = HALF_SCALE ** 2 / 2
FLOOR_DBFS = -300.0
SEPARATION = 15  # bins between lobe centres: two lobes of 7 bins and one between
BLACKMAN_HARRIS_7 = [0.27105140069342, 0.43329793923448, 0.21812299954311, 0.06592544638803,
                     0.01081174209837, 0.00077658482522, 0.00001388721735]
GAINS = [1, 2, 4, 8, 16, 32, 64, 64]
RATES = {0x03: 2.5, 0x13: 5, 0x23: 10, 0x33: 15, 0x43: 25, 0x53: 30, 0x63: 50, 0x72: 60,
         0x82: 100, 0x92: 500, 0xA1: 1000, 0xB0: 2000, 0xC0: 3750, 0xD0: 7500, 0xE0: 15000,
         0xF0: 30000}

RELATIVE = 1e-9
BIN_DECIBELS = 1e-3
SIGMAS = 4.5
DB_PER_UNIT = 10 / math.log(10)  # 4.34 dB per unit of relative error
FIT_RESIDUAL = 1e-6
FIT_DECIBELS = 1e-4
FIT_CYCLES = 1e-6
FIT_AMPLITUDE = 1e-6
CENTRE_BINS = 1e-3
HARMONICS = range(2, 7)


# --- Signals -----------------------------------------------------------------

def quantise(values):
    return np.clip(np.round(values), MIN_CODE, MAX_CODE).astype(np.int64)


def noise(rng, length, mean, rms):
    return quantise(rng.normal(mean, rms, length))


def tone(rng, length, amplitude, cycles, harmonics=(), noise_rms=0.0, offset=0.0):
    t = np.arange(length) / length
    values = offset + amplitude * np.sin(2 * np.pi * cycles * t + 0.7)
    for order, dbc in harmonics:
        values += amplitude * 10 ** (dbc / 20) * np.sin(2 * np.pi * order * cycles * t + 0.2)
    if noise_rms:
        values += rng.normal(0.0, noise_rms, length)
    return quantise(values)


class Case:
    """A block and what is known of it by construction.

    tone: None (no tone), or the tone's cycles over the block; separated:
    its lobes clear of DC's, its mirror image's and its harmonics'
    (spectral figures given); harmonics: the (order, dBc) set in it;
    separate: the results that would separate the lobes (0: no length
    does; None: not asked); fitted: the sine fit expected; checked: the
    tone's figures compared with numpy's (not for a clipped sine, whose
    harmonics go on past the 6th, nor a tone at half the rate, which has
    no phase to fit).
    """

    def __init__(self, name, codes, gain_code=0, drate=0xF0, vref=2.5, cycles=None,
                 harmonics=(), separated=False, separate=None, fitted=None, checked=True):
        self.checked = checked
        self.name = name
        self.codes = codes
        self.gain_code = gain_code
        self.drate = drate
        self.vref = vref
        self.cycles = cycles
        self.harmonics = list(harmonics)
        self.separated = separated
        self.separate = separate
        self.fitted = (cycles is not None and cycles >= 1.5) if fitted is None else fitted


def cases():
    rng = np.random.default_rng(20240611)
    full = 0.99 * HALF_SCALE  # room for harmonics and noise: nothing clips
    both = [(2, -100.0), (3, -95.0)]
    return [
        Case("noise, 65535", noise(rng, 65535, 1234.0, 10.0)),
        Case("wide noise, 4999, gain 8, Vref 3.3", noise(rng, 4999, -5000.0, 3000.0), 3, 0xA1,
             3.3),
        Case("noise near negative full scale, 12345", noise(rng, 12345, -8388000.0, 40.0), 6,
             0x03),
        Case("flat codes over 1200, 5 per bin",
             quantise(rng.uniform(-600.4, 599.4, 30000))),
        Case("constant at positive full scale", np.full(65535, MAX_CODE, dtype=np.int64)),
        Case("constant at negative full scale", np.full(65535, MIN_CODE, dtype=np.int64), 7,
             0x00),
        Case("clipped sine, 4096, gain 16", tone(rng, 4096, 1.3 * HALF_SCALE, 37.3, (), 5.0), 4,
             cycles=37.3, separated=True, checked=False),
        Case("coherent tone with harmonics, 65535",
             tone(rng, 65535, full, 2039, both, 5.0), cycles=2039, harmonics=both,
             separated=True),
        Case("tone between bins with harmonics, 4999",
             tone(rng, 4999, full, 345.678, [(2, -90.0), (5, -105.0)], 2.0), 1, 0xE0,
             cycles=345.678, harmonics=[(2, -90.0), (5, -105.0)], separated=True),
        Case("third-scale tone between bins, 65535",
             tone(rng, 65535, full / 3, 12345.678, [(3, -80.0)], 1.0), cycles=12345.678,
             harmonics=[(3, -80.0)], separated=True),
        Case("folded harmonics, 4096",
             tone(rng, 4096, full, 1500, [(2, -90.0), (3, -85.0)], 1.0), cycles=1500,
             harmonics=[(2, -90.0), (3, -85.0)], separated=True),
        Case("3rd and 5th folded, between bins, 4096",
             tone(rng, 4096, full, 1515.37, [(3, -90.0), (5, -85.0)], 1.0), cycles=1515.37,
             harmonics=[(3, -90.0), (5, -85.0)], separated=True),
        Case("prime length with a 2nd, 65521",
             tone(rng, 65521, full / 2, 4828.9, [(2, -70.0)], 30.0, -2000.0), cycles=4828.9,
             harmonics=[(2, -70.0)], separated=True),
        Case("tone in noise, no harmonics, 1024",
             tone(rng, 1024, full, 75.47, (), 1000.0), cycles=75.47, separated=True),
        Case("short block with a 2nd, 257",
             tone(rng, 257, full, 18.94, [(2, -60.0)], 100.0), cycles=18.94,
             harmonics=[(2, -60.0)], separated=True),
        Case("tone close to DC, 1000", tone(rng, 1000, 1e6, 12, [(3, -70.0)], 3.0), cycles=12,
             separate=1250),
        Case("50 Hz at 30000 SPS, 3000",
             tone(rng, 3000, 4e6, 5.0, [(2, -60.0)], 1000.0, 777.0), cycles=5.0, separate=9000),
        Case("1.2 cycles, 720", tone(rng, 720, 4e6, 1.2, (), 100.0), cycles=1.2),
        Case("tone at half the rate, 64",
             quantise(1e5 * (-1.0) ** np.arange(64) + rng.normal(7.0, 10.0, 64)), cycles=32,
             separate=0, checked=False),
        Case("too short for a tone, 63", tone(rng, 63, 1e6, 11)),
        # The 3rd (and 5th) 0.05 cycle from a tone at a quarter of the rate:
        # no SINAD; 3 cycles from it, fitted (the spectrum cannot separate it).
        Case("3rd folded onto the tone, 4096",
             tone(rng, 4096, 4e6, 1024.0125, [(3, -60.0)], 30.0), cycles=1024.0125,
             harmonics=[(3, -60.0)]),
        Case("3rd folded 3 cycles from the tone, 4096",
             tone(rng, 4096, 4e6, 1024.75, [(3, -60.0)], 30.0), cycles=1024.75,
             harmonics=[(3, -60.0)]),
        Case("tone under a ramp twenty times it, 65535",
             quantise(tone(rng, 65535, 1e5, 6420.3, (), 3.0)
                      + 2e6 * np.linspace(-1.0, 1.0, 65535)), cycles=6420.3, separated=True),
    ]


def save(path, codes):
    """The tool's text format: right-aligned in nine characters, CR LF."""
    with open(path, "w", newline="") as file:
        file.write("".join("%9d\r\n" % code for code in codes))


# --- Plain statistics ------------------------------------------------------------

def bits(codes_figure):
    return float(BITS) if codes_figure <= 0 else min(float(BITS), BITS - math.log2(codes_figure))


def histogram(codes):
    """Bins a whole number of codes wide, the fewest that need at most 256
    bins beyond a span of 1024 codes."""
    low, high = int(codes.min()), int(codes.max())
    span = high - low + 1
    width = 1 if span <= 1024 else -(-span // 256)
    bins = -(-span // width)
    edges = low - 0.5 + width * np.arange(bins + 1)
    counts, _ = np.histogram(codes, bins=edges)
    centres = (edges[:-1] + edges[1:]) / 2
    mean, rms = codes.mean(), codes.std()
    if rms > 0:
        normal = (len(codes) * width * np.exp(-0.5 * ((centres - mean) / rms) ** 2)
                  / (rms * math.sqrt(2 * math.pi)))
    else:
        normal = np.where(counts > 0, float(len(codes)), 0.0)
    return low - 0.5, float(width), counts, normal


def window(n):
    index = np.arange(n)
    return sum((-1) ** k * a * np.cos(2 * np.pi * k * index / n)
               for k, a in enumerate(BLACKMAN_HARRIS_7))


def spectrum_dbfs(codes):
    """The block less its straight line fitted under the window (weighted
    least squares by lstsq), windowed and transformed."""
    n = len(codes)
    w = window(n)
    centred = codes - codes.mean()
    line = np.column_stack([np.ones(n), np.arange(n) - (n - 1) / 2])
    root = np.sqrt(np.maximum(w, 0.0))
    coefficients = np.linalg.lstsq(line * root[:, None], centred * root, rcond=None)[0]
    transform = np.fft.rfft((centred - line @ coefficients) * w)
    sides = np.full(len(transform), 2.0)
    sides[0] = 1.0
    if n % 2 == 0:
        sides[-1] = 1.0
    magnitude = sides * np.abs(transform) / (HALF_SCALE * np.sum(w))
    with np.errstate(divide="ignore"):
        return np.maximum(20 * np.log10(magnitude), FLOOR_DBFS)


def correlation_bins(n):
    w = window(n)
    return n * np.sum(w ** 4) / np.sum(w ** 2) ** 2


# --- The tone by least squares in the time domain ----------------------------------

GOLDEN = (math.sqrt(5) - 1) / 2


def golden_minimum(function, low, high, steps=90):
    a, b = low, high
    c, d = b - GOLDEN * (b - a), a + GOLDEN * (b - a)
    fc, fd = function(c), function(d)
    for _ in range(steps):
        if fc <= fd:
            b, d, fd = d, c, fc
            c = b - GOLDEN * (b - a)
            fc = function(c)
        else:
            a, c, fc = c, d, fd
            d = a + GOLDEN * (b - a)
            fd = function(d)
    return (c, fc) if fc <= fd else (d, fd)


def folded(frequency):
    f = frequency - math.floor(frequency)
    return 1 - f if f > 0.5 else f


def layout(frequency, n):
    """The orders the joint model fits at a frequency, those folded within a
    cycle over the block of the tone, and those whose place a higher one
    shares: a harmonic within one cycle of the tone, of DC or of half the
    rate has no columns, one within a cycle of a lower harmonic shares its
    columns, and a short block keeps half its results for the residual."""
    places = {1: folded(frequency)}
    fitted, on_tone, shared = [1], [], set()
    parameters = 5
    for order in HARMONICS:
        place = folded(order * frequency)

        def near(other, place=place):
            return abs(place - other) * n < 1.0

        if near(places[1]):
            on_tone.append(order)
            continue
        if near(0.0) or near(0.5):
            continue
        lower = [o for o in fitted if o != 1 and near(places[o])]
        shared.update(lower)
        if not lower and 2 * (parameters + 2) <= n:
            fitted.append(order)
            places[order] = place
            parameters += 2
    return fitted, on_tone, shared


def tones_matrix(n, frequency, orders):
    """Offset, line about the block's centre, and each order's cosine and
    sine."""
    t = np.arange(n, dtype=float)
    columns = [np.ones(n), t - (n - 1) / 2]
    for order in orders:
        angle = 2 * np.pi * order * frequency * t
        columns += [np.cos(angle), np.sin(angle)]
    return np.column_stack(columns)


def least_squares(y, frequency, orders):
    matrix = tones_matrix(len(y), frequency, orders)
    coefficients = np.linalg.lstsq(matrix, y, rcond=None)[0]
    residual = y - matrix @ coefficients
    return coefficients, float(residual @ residual), matrix


def fit_frequency(y, orders_at):
    """The frequency (cycles per sample) whose model fits y best: a grid of
    three-parameter fits round the strongest bin of a Hann-windowed
    periodogram of y less its straight line, then golden-section search of the whole model's residual
    (orders_at(f) its orders) over the grid step either side."""
    n = len(y)
    hann = np.hanning(n)
    periodogram = np.abs(np.fft.rfft((y - np.polyval(np.polyfit(np.arange(n), y, 1),
                                                       np.arange(n))) * hann)) ** 2
    peak = 1 + int(np.argmax(periodogram[1:]))
    grid = np.linspace(max(peak - 2, 0.2), min(peak + 2, n / 2 - 0.2), 161) / n
    t = np.arange(n, dtype=float)

    def three(f):
        matrix = np.column_stack([np.ones(n), np.cos(2 * np.pi * f * t),
                                  np.sin(2 * np.pi * f * t)])
        residual = y - matrix @ np.linalg.lstsq(matrix, y, rcond=None)[0]
        return float(residual @ residual)

    best = int(np.argmin([three(f) for f in grid]))
    low, high = grid[max(best - 1, 0)], grid[min(best + 1, len(grid) - 1)]
    orders = orders_at(grid[best])
    frequency, _ = golden_minimum(lambda f: least_squares(y, f, orders)[1], low, high)
    return frequency


def joint_at(y, frequency, orders, on_tone, shared):
    """The joint model's figures at a frequency, by lstsq."""
    n = len(y)
    coefficients, residual, _ = least_squares(y, frequency, orders)
    amplitude = math.hypot(coefficients[2], coefficients[3])
    harmonics = [-1.0] * len(HARMONICS)
    distortion = 0.0
    for index, order in enumerate(orders[1:], start=1):
        a, b = coefficients[2 + 2 * index], coefficients[3 + 2 * index]
        distortion += (a * a + b * b) / 2
        if order not in shared:
            harmonics[order - 2] = math.hypot(a, b)
    parameters = 2 + 2 * len(orders) + 1
    residual_power = residual / (n - parameters)
    sinad = None
    if not on_tone:
        sinad = 10 * math.log10(amplitude ** 2 / 2 / (residual_power + distortion))
    return {"frequency": frequency, "amplitude": amplitude,
            "offset": coefficients[0] - coefficients[1] * (n - 1) / 2, "slope": coefficients[1],
            "harmonics": harmonics, "distortion": distortion, "on_tone": on_tone,
            "residual": residual, "residual_power": residual_power, "sinad": sinad,
            "enob": None if sinad is None else (sinad - 1.76) / 6.02,
            "orders": orders, "shared": shared}


def sine_fit(codes):
    """numpy's joint fit: the fundamental, the harmonics the layout gives,
    offset and line, at the frequency that fits best."""
    y = codes.astype(float)
    n = len(y)
    frequency = fit_frequency(y, lambda f: layout(f, n)[0])
    return joint_at(y, frequency, *layout(frequency, n))


def harmonic_fit(codes, fit):
    """The same model at the fit's frequency: each order's power with the
    noise's share taken out, from the fit's covariance, and the noise from
    the residual."""
    y = codes.astype(float)
    n = len(y)
    orders = fit["orders"]
    coefficients, residual, matrix = least_squares(y, fit["frequency"], orders)
    noise_power = residual / (n - 2 * len(orders) - 3)
    covariance = np.linalg.pinv(matrix.T @ matrix) * noise_power
    powers = {}
    for index, order in enumerate(orders):
        a, b = coefficients[2 + 2 * index], coefficients[3 + 2 * index]
        share = (covariance[2 + 2 * index, 2 + 2 * index]
                 + covariance[3 + 2 * index, 3 + 2 * index]) / 2
        powers[order] = (a * a + b * b) / 2 - share
    return fit["frequency"], powers, noise_power


def decibels(ratio):
    return 10 * math.log10(ratio)


# --- Comparison ----------------------------------------------------------------

def read_dump(dump, path, case):
    command = [dump, path, "--gain-code", str(case.gain_code), "--drate", "0x%02X" % case.drate,
               "--vref", repr(case.vref)]
    result = subprocess.run(command, capture_output=True, text=True, check=False)
    if result.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(command), result.returncode,
                                                   result.stderr.strip()))
    figures = {"warnings": []}
    for line in result.stdout.splitlines():
        name, _, value = line.partition("=")
        if name == "warning":
            figures["warnings"].append(value)
        elif value == "none":
            figures[name] = None
        elif "," in value:
            figures[name] = [float(v) for v in value.split(",")]
        else:
            figures[name] = float(value) if value else []
    return figures


def as_list(value):
    return value if isinstance(value, list) else [value]


class Checker:
    def __init__(self, got):
        self.got = got
        self.problems = []

    def fail(self, text):
        self.problems.append(text)

    def has(self, figure, expected):
        """The figure present (not "none") exactly when expected."""
        present = figure in self.got and self.got[figure] is not None
        if present != expected:
            self.fail("%s: %s in the dump, expected %s" % (
                figure, "present" if present else "absent", "present" if expected else "absent"))
        return present and expected

    def close(self, figure, expected, tolerance, relative=False):
        if not self.has(figure, True):
            return
        actual = self.got[figure]
        if isinstance(actual, list):
            self.fail("%s: a list in the dump" % figure)
            return
        if math.isinf(expected) or math.isinf(actual):
            ok = expected == actual
        else:
            bound = tolerance * abs(expected) if relative else tolerance
            ok = abs(actual - expected) <= bound or actual == expected
        if not ok:
            self.fail("%s: dump %.12g, numpy %.12g (tolerance %.3g%s)" % (
                figure, actual, expected, tolerance, " relative" if relative else ""))

    def equal(self, figure, expected):
        actual = [int(v) for v in as_list(self.got.get(figure) or [])]
        expected = [int(v) for v in expected]
        if actual != expected:
            first = next((i for i, (a, e) in enumerate(zip(actual, expected)) if a != e),
                         min(len(actual), len(expected)))
            self.fail("%s: dump %s, numpy %s (from index %d, lengths %d and %d)" % (
                figure, actual[first:first + 8], expected[first:first + 8], first, len(actual),
                len(expected)))

    def warning_with(self, text):
        if not any(text in warning for warning in self.got["warnings"]):
            self.fail("no warning holds %r: %s" % (text, self.got["warnings"]))


def check_noise(check, case):
    codes = case.codes
    gain = GAINS[case.gain_code]
    volts_per_code = 2 * case.vref / (gain * HALF_SCALE)
    mean = float(np.mean(codes))
    rms = float(np.std(codes))
    pp = float(codes.max() - codes.min())
    over = int(np.count_nonzero((codes == MAX_CODE) | (codes == MIN_CODE)))
    check.close("gain", gain, 0)
    check.close("rate", RATES.get(case.drate, 0.0), 0)
    check.close("count", len(codes), 0)
    check.close("min", int(codes.min()), 0)
    check.close("max", int(codes.max()), 0)
    check.close("over_range", over, 0)
    for figure, expected in [("mean", mean), ("rms", rms), ("pp", pp),
                             ("mean_v", mean * volts_per_code),
                             ("rms_uv", rms * volts_per_code * 1e6),
                             ("pp_uv", pp * volts_per_code * 1e6)]:
        check.close(figure, expected, RELATIVE, True)
    if check.has("effective_bits", over == 0):
        check.close("effective_bits", bits(rms), RELATIVE, True)
    if check.has("noise_free_bits", over == 0):
        check.close("noise_free_bits", bits(pp), RELATIVE, True)
    if over:
        check.warning_with(str(over))

    first, width, counts, normal = histogram(codes)
    check.close("histogram_first", first, 0)
    check.close("histogram_width", width, 0)
    check.equal("histogram_counts", counts)
    actual_normal = np.array(as_list(check.got.get("histogram_normal") or []))
    if actual_normal.shape != normal.shape:
        check.fail("histogram_normal: %d bins, numpy %d" % (actual_normal.size, normal.size))
    elif not np.allclose(actual_normal, normal, rtol=RELATIVE, atol=1e-9 * len(codes)):
        worst = int(np.argmax(np.abs(actual_normal - normal)))
        check.fail("histogram_normal[%d]: dump %.12g, numpy %.12g"
                   % (worst, actual_normal[worst], normal[worst]))

    dbfs = spectrum_dbfs(codes) if len(codes) >= 2 else np.array([])
    actual_dbfs = np.array(as_list(check.got.get("spectrum_dbfs") or []))
    if actual_dbfs.shape != dbfs.shape:
        check.fail("spectrum_dbfs: %d bins, numpy %d" % (actual_dbfs.size, dbfs.size))
    elif dbfs.size:
        worst = int(np.argmax(np.abs(actual_dbfs - dbfs)))
        if abs(actual_dbfs[worst] - dbfs[worst]) > BIN_DECIBELS:
            check.fail("spectrum_dbfs[%d]: dump %.6f, numpy %.6f"
                       % (worst, actual_dbfs[worst], dbfs[worst]))


def check_fit(check, case, fit):
    """Our fit against numpy's: numpy's model at our frequency leaves numpy's
    least residual, and gives our figures."""
    got = check.got
    if got.get("fit_frequency") is None:
        return
    y = case.codes.astype(float)
    n = len(y)
    ours = joint_at(y, got["fit_frequency"], fit["orders"], fit["on_tone"], fit["shared"])
    if ours["residual"] < fit["residual"] * (1 - FIT_RESIDUAL):
        check.fail("fit: the residual at our frequency %.12g under numpy's least %.12g: numpy's "
                   "search is off" % (ours["residual"], fit["residual"]))
    if ours["residual"] > fit["residual"] * (1 + FIT_RESIDUAL):
        check.fail("fit: the residual at our frequency %.12g, numpy's least %.12g"
                   % (ours["residual"], fit["residual"]))
    check.close("fit_residual_power", ours["residual_power"], FIT_RESIDUAL, True)
    check.close("fit_frequency", fit["frequency"], FIT_CYCLES / n)
    check.close("fit_amplitude", ours["amplitude"], FIT_AMPLITUDE, True)
    check.close("fit_offset", ours["offset"], FIT_AMPLITUDE * ours["amplitude"])
    check.close("fit_slope", ours["slope"], FIT_AMPLITUDE * ours["amplitude"] / n)
    amplitudes = as_list(got.get("fit_harmonic_amplitudes") or [])
    for order, expected in zip(HARMONICS, ours["harmonics"]):
        actual = amplitudes[order - 2] if len(amplitudes) == len(HARMONICS) else None
        if actual is None or (actual < 0) != (expected < 0) or (
                expected >= 0 and abs(actual - expected) > FIT_AMPLITUDE * ours["amplitude"]):
            check.fail("harmonic %d's amplitude: dump %s, numpy %s" % (order, actual, expected))
    folded_orders = [int(v) for v in as_list(got.get("fit_folded_onto_tone", []))]
    if folded_orders != fit["on_tone"]:
        check.fail("fit_folded_onto_tone: dump %s, numpy %s" % (folded_orders, fit["on_tone"]))
    check.close("fit_distortion_power", ours["distortion"],
                FIT_AMPLITUDE * ours["amplitude"] ** 2 / 2)
    if check.has("fit_sinad", ours["sinad"] is not None):
        check.close("fit_sinad", ours["sinad"], FIT_DECIBELS)
        check.close("fit_enob", ours["enob"], FIT_DECIBELS / 6.02)


def check_spectral(check, case, fit, summary):
    got = check.got
    n = len(case.codes)
    frequency, powers, noise_power = harmonic_fit(case.codes, fit)
    signal = powers[1]
    s = correlation_bins(n)
    per_bin = 2 * noise_power / n
    set_orders = [order for order, _ in case.harmonics]
    harmonic = sum(powers[order] for order in set_orders)

    def harmonic_spread(orders):
        variance = sum(2 * (s + 1) * per_bin * powers[o] + 15 * s * per_bin ** 2 for o in orders)
        return 0.05 + SIGMAS * DB_PER_UNIT * math.sqrt(variance) / sum(powers[o] for o in orders)

    check.close("signal_power", signal,
                1e-6 + SIGMAS * math.sqrt(2 * (s + 1) * per_bin / signal), True)
    # The noise is the same model's residual: only the signal's spread
    # (the spectrum's lobe against the fit's sine) tells them apart.
    signal_db = DB_PER_UNIT * (1e-6 + SIGMAS * math.sqrt(2 * (s + 1) * per_bin / signal))
    check.close("snr", decibels(signal / noise_power), signal_db + FIT_DECIBELS)
    check.close("noise_power", noise_power, FIT_RESIDUAL, True)
    bins = as_list(got.get("harmonic_bins") or [])
    for order in HARMONICS:
        bin_ = bins[order - 2] if len(bins) == len(HARMONICS) else -1
        if (bin_ >= 0) != (order in set_orders):
            check.fail("harmonic %d: %s, set: %s" % (order, "counted" if bin_ >= 0 else
                                                     "not counted", order in set_orders))
        elif bin_ >= 0 and abs(bin_ - folded(order * frequency) * n) > 1:
            check.fail("harmonic %d at bin %d, numpy finds it at %.2f"
                       % (order, bin_, folded(order * frequency) * n))

    noise_share = noise_power / (noise_power + harmonic)
    if set_orders:
        thd_spread = harmonic_spread(set_orders)
        check.close("thd", decibels(harmonic / signal), thd_spread)
        check.close("harmonic_power", harmonic, math.expm1(thd_spread / DB_PER_UNIT), True)
        largest = max(set_orders, key=lambda o: powers[o])
        check.close("sfdr", decibels(signal / powers[largest]), harmonic_spread([largest]))
        sinad_spread = signal_db + (1 - noise_share) * thd_spread + 0.01
    else:
        check.has("thd", False)
        check.close("harmonic_power", 0.0, 0)
        sinad_spread = signal_db + FIT_DECIBELS
        if got.get("sinad") != got.get("snr"):
            check.fail("sinad %s differs from snr %s with no harmonic" % (got.get("sinad"),
                                                                          got.get("snr")))
        check.warning_with("no harmonic above the noise")
    # SINAD and ENOB against numpy's noise and the harmonics set.
    sinad = decibels(signal / (noise_power + harmonic))
    check.close("sinad", sinad, sinad_spread)
    check.close("enob", (sinad - 1.76) / 6.02, sinad_spread / 6.02)
    if got.get("sinad") is not None and got.get("enob") is not None:
        check.close("enob", (got["sinad"] - 1.76) / 6.02, 1e-9)
    summary.append("SNR %.2f dB (numpy %.2f), THD %s" % (
        got.get("snr") or float("nan"), decibels(signal / noise_power),
        "none" if got.get("thd") is None else "%.2f dBc (numpy %.2f)" % (
            got["thd"], decibels(harmonic / signal))))


def check_tone(check, case, summary):
    got = check.got
    n = len(case.codes)
    has_tone = case.cycles is not None
    if not check.has("tone", True) or (got["tone"] == 1.0) != has_tone:
        check.fail("tone: dump %s, expected %d" % (got.get("tone"), has_tone))
        return
    if not has_tone:
        check.close("fit", 0, 0)
        check.close("fundamental", 0, 0)
        return
    clear_of_dc = SEPARATION <= round(case.cycles) <= (n - SEPARATION) / 2
    if clear_of_dc:
        check.close("fundamental_bin", round(case.cycles), 0)
    check.close("spectral", 1.0 if case.separated else 0.0, 0)
    if case.separate == 0:
        check.has("results_to_separate", False)
    elif case.separate is not None:
        check.close("results_to_separate", case.separate, 1)
        if got.get("results_to_separate") is not None:
            check.warning_with(str(int(got["results_to_separate"])))
    if not case.checked:
        return
    fit = sine_fit(case.codes) if case.fitted else None
    check.close("fit", 1.0 if case.fitted else 0.0, 0)
    if fit and got.get("fit") == 1.0:
        check_fit(check, case, fit)

    fundamental = clear_of_dc or case.fitted
    check.close("fundamental", 1.0 if fundamental else 0.0, 0)
    if check.has("tone_frequency", clear_of_dc) and fit:
        check.close("tone_frequency", fit["frequency"], CENTRE_BINS / n)
    if fundamental and got.get("fundamental") == 1.0 and fit:
        if clear_of_dc:
            check.close("fundamental_frequency", fit["frequency"], CENTRE_BINS / n)
        else:
            check.close("fundamental_frequency", got.get("fit_frequency", 0.0), 0)
        check.close("fundamental_dbfs", decibels(fit["amplitude"] ** 2 / 2 / FULL_SCALE_POWER),
                    0.01)

    if case.separated and got.get("spectral") == 1.0 and fit:
        check_spectral(check, case, fit, summary)


def check_case(dump, folder, case):
    path = os.path.join(folder, "block.txt")
    save(path, case.codes)
    check = Checker(read_dump(dump, path, case))
    summary = []
    check_noise(check, case)
    check_tone(check, case, summary)
    status = "ok" if not check.problems else "MISMATCH"
    print("%-45s %s  RMS %.4g codes  %s" % (case.name, status, float(np.std(case.codes)),
                                            "; ".join(summary)))
    for problem in check.problems:
        print("    " + problem)
    return not check.problems


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: numpy_oracle.py PATH-TO-orvellin-figures-dump")
    dump = sys.argv[1]
    failures = 0
    blocks = cases()
    with tempfile.TemporaryDirectory(prefix="orvellin-oracle-") as folder:
        for case in blocks:
            if not check_case(dump, folder, case):
                failures += 1
    if failures:
        print("%d of %d blocks differ from numpy" % (failures, len(blocks)))
        return 1
    print("every figure agrees with numpy (numpy %s)" % np.__version__)
    return 0


if __name__ == "__main__":
    sys.exit(main())
