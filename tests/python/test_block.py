# SPDX-License-Identifier: GPL-3.0-or-later
"""orvellin.Block and orvellin.analyze: the codes as numpy sees them, and
figures of signals whose answer is known by construction, each against
numpy working it out another way."""

import datetime
import gc
import warnings

import numpy as np
import pytest

import orvellin

FULL_SCALE = 2 ** 23
LOWEST, HIGHEST = -FULL_SCALE, FULL_SCALE - 1


def volts_per_code(gain, vref):
    return 2 * vref / (gain * FULL_SCALE)


@pytest.fixture
def text_file(folder):
    """A text file of "Save File": 1000 codes of a 50 Hz tone with noise."""
    rng = np.random.default_rng(7)
    n = np.arange(1000)
    codes = np.round(3e6 * np.sin(2 * np.pi * 50 * n / 1000) + rng.normal(0, 40, n.size))
    path = folder / "tone.txt"
    path.write_bytes("".join(f"{int(code):>9}\r\n" for code in codes).encode())
    return path, codes.astype(np.int32)


def test_codes_are_shared_read_only_and_outlive_the_block(text_file):
    path, codes = text_file
    block = orvellin.load(path)
    first, second = block.codes, block.codes
    assert first.dtype == np.int32 and np.array_equal(first, codes)
    assert not first.flags.writeable
    assert np.shares_memory(first, second), "each access must not copy"
    with pytest.raises(ValueError):
        first[0] = 1
    with pytest.raises(ValueError):
        first.setflags(write=True)
    del block, second
    gc.collect()
    assert np.array_equal(first, codes), "the array keeps its block alive"


def test_a_text_file_has_the_default_settings_and_no_origin(text_file):
    path, codes = text_file
    with pytest.warns(UserWarning) as warned:
        block = orvellin.load(path)
    # Nothing in the file gives them: taken as the defaults, and said so.
    said = ("gain, data rate and Vref not in the file: assumed 1, 30000 SPS, 2.5 V "
            "(give --gain/--rate/--vref)")
    assert [str(warning.message) for warning in warned] == [said]
    figures = block.figures()
    assert figures["assumed"] == ["gain", "rate_sps", "vref_v"]
    assert figures["warnings"][0] == said
    assert (block.gain, block.rate_sps, block.vref_v) == (1, 30000.0, 2.5)
    assert (block.registers, block.port, block.created) == (None, None, None)
    assert len(block) == codes.size
    assert "1000 results" in repr(block) and "gain 1" in repr(block)
    expected = codes * volts_per_code(1, 2.5)
    assert block.volts.dtype == np.float64 and np.array_equal(block.volts, expected)


def test_a_capture_gives_what_its_header_records(folder):
    path = folder / "made.csv"
    path.write_text("# Orvellin capture 1\n"
                    "# created: 2026-12-11T12:34:56Z\n"
                    "# tool: orvellin 1.1.0.3\n"
                    "# port: /dev/ttyUSB3\n"
                    "# registers: 31 23 22 82 E1 00 00 00 3E 5A 45\n"
                    "# gain: 4\n"
                    "# vref_v: 4.096\n"
                    "# rate_sps: 100\n"
                    "# count: 2\n"
                    "index,code,volts\n"
                    "0,1000,0.000244140625\n"
                    "1,-8388608,-2.048\n")
    block = orvellin.load(path)
    assert (block.gain, block.rate_sps, block.vref_v, block.port) == (4, 100.0, 4.096,
                                                                     "/dev/ttyUSB3")
    assert block.created == datetime.datetime(2026, 12, 11, 12, 34, 56,
                                              tzinfo=datetime.timezone.utc)
    assert list(block.registers) == ["STATUS", "MUX", "ADCON", "DRATE", "IO", "OFC0", "OFC1",
                                     "OFC2", "FSC0", "FSC1", "FSC2"]
    assert list(block.registers.values()) == [0x31, 0x23, 0x22, 0x82, 0xE1, 0, 0, 0, 0x3E,
                                              0x5A, 0x45]
    assert block.codes.tolist() == [1000, -8388608]
    assert block.volts.tolist() == [0.000244140625, -2.048]
    assert "/dev/ttyUSB3" in repr(block) and "2026-12-11T12:34:56Z" in repr(block)


# DC with Gaussian noise: the statistics are numpy's, the volts its scale.
@pytest.mark.parametrize("mean,sigma,gain,vref", [
    (1234.5, 20.0, 1, 2.5),
    (-400000.0, 3.0, 64, 4.096),
    (0.0, 800.0, 8, 1.25),
])
def test_noise_figures_are_numpys(mean, sigma, gain, vref):
    rng = np.random.default_rng(11)
    codes = np.round(rng.normal(mean, sigma, 4096)).astype(np.int64)
    figures = orvellin.analyze(codes, gain=gain, vref=vref, rate_sps=1000)
    volts = volts_per_code(gain, vref)
    assert figures["count"] == codes.size
    assert (figures["gain"], figures["vref_v"], figures["rate_sps"]) == (gain, vref, 1000.0)
    assert (figures["min_code"], figures["max_code"]) == (codes.min(), codes.max())
    assert figures["mean_code"] == pytest.approx(np.mean(codes), rel=1e-12, abs=1e-9)
    assert figures["mean_v"] == pytest.approx(np.mean(codes) * volts, rel=1e-12, abs=1e-15)
    assert figures["rms_noise_codes"] == pytest.approx(np.std(codes), rel=1e-9)
    assert figures["rms_noise_uv"] == pytest.approx(np.std(codes) * volts * 1e6, rel=1e-9)
    assert figures["pp_noise_codes"] == np.ptp(codes)
    assert figures["pp_noise_uv"] == pytest.approx(np.ptp(codes) * volts * 1e6, rel=1e-12)
    assert figures["effective_resolution_bits"] == pytest.approx(24 - np.log2(np.std(codes)))
    assert figures["over_range_count"] == 0
    # A noise has no tone to fit.
    assert figures["sine_fit_hz"] is None


def least_squares_amplitude(codes, cycles_per_sample):
    """The amplitude of the sine of a known frequency in `codes`: a linear
    least-squares fit of a sine, a cosine and an offset."""
    n = np.arange(codes.size)
    basis = np.column_stack([np.sin(2 * np.pi * cycles_per_sample * n),
                             np.cos(2 * np.pi * cycles_per_sample * n), np.ones(codes.size)])
    (a, b, _), *_ = np.linalg.lstsq(basis, codes.astype(float), rcond=None)
    return np.hypot(a, b)


# A sine of known amplitude and frequency, not on a bin, with noise: the
# fit's amplitude is numpy's least squares', the tone's level and SNR those
# the signal was made with.
@pytest.mark.parametrize("amplitude,hz,rate,sigma,gain,vref", [
    (3.0e6, 50.0, 1000.0, 30.0, 1, 2.5),
    (2.0e5, 1234.567, 30000.0, 10.0, 16, 2.5),
    (6.0e6, 7.3, 100.0, 200.0, 2, 4.096),
])
def test_tone_figures_match_the_signal(amplitude, hz, rate, sigma, gain, vref):
    rng = np.random.default_rng(5)
    n = np.arange(8192)
    f = hz / rate
    codes = np.round(amplitude * np.sin(2 * np.pi * f * n + 0.3) + 1000
                     + rng.normal(0, sigma, n.size)).astype(np.int32)
    figures = orvellin.analyze(codes, gain=gain, vref=vref, rate_sps=rate)
    volts = volts_per_code(gain, vref)
    assert figures["sine_fit_hz"] == pytest.approx(hz, rel=1e-6)
    assert figures["sine_fit_amplitude_v"] == pytest.approx(
        least_squares_amplitude(codes, f) * volts, rel=1e-6)
    assert figures["fundamental_hz"] == pytest.approx(hz, rel=1e-4)
    assert figures["fundamental_dbfs"] == pytest.approx(20 * np.log10(amplitude / FULL_SCALE),
                                                        abs=0.02)
    # The noise made, with rounding's 1/12 code squared.
    snr = 10 * np.log10(amplitude ** 2 / 2 / (sigma ** 2 + 1 / 12))
    assert figures["snr_db"] == pytest.approx(snr, abs=0.3)
    assert figures["sine_fit_sinad_db"] == pytest.approx(snr, abs=0.2)


def test_over_range_results_are_counted_and_void_the_resolutions():
    codes = np.array([HIGHEST, 5, LOWEST, 7, HIGHEST, 0] * 50)
    figures = orvellin.analyze(codes)
    assert figures["over_range_count"] == np.count_nonzero((codes == HIGHEST) | (codes == LOWEST))
    assert figures["effective_resolution_bits"] is None
    assert figures["noise_free_resolution_bits"] is None
    assert any("over range" in warning for warning in figures["warnings"])


@pytest.mark.parametrize("codes", [
    [1, -2, 3, 4, -5, 6, 7, 8, 9, 10],
    (1, -2, 3, 4, -5, 6, 7, 8, 9, 10),
    np.array([1, -2, 3, 4, -5, 6, 7, 8, 9, 10], dtype=np.int64),
    np.array([1, -2, 3, 4, -5, 6, 7, 8, 9, 10], dtype=np.int16),
    np.array([1, -2, 3, 4, -5, 6, 7, 8, 9, 10, 0, 0], dtype=np.int32)[:10],
    np.array([1, 0, -2, 0, 3, 0, 4, 0, -5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0])[::2],
], ids=["list", "tuple", "int64", "int16", "int32 slice", "strided"])
def test_analyze_takes_any_whole_numbers(codes):
    reference = orvellin.analyze(np.array([1, -2, 3, 4, -5, 6, 7, 8, 9, 10], dtype=np.int32))
    assert orvellin.analyze(codes) == reference


@pytest.mark.parametrize("codes,words", [
    ([1.0, 2.0, 3.0], "float64"),
    (np.array([1, 2, 3], dtype=np.float32), "float32"),
    ([1, 2, HIGHEST + 1], "8388608 (index 2) is out of range"),
    (np.array([LOWEST - 1, 0]), "-8388609 (index 0) is out of range"),
    (np.array([2 ** 63], dtype=np.uint64), "9223372036854775808 (index 0) is out of range"),
    ([[1, 2], [3, 4]], "one dimension"),
    (["1", "2"], "<U1"),
    ([True, False], "bool"),
    (np.zeros(65536, dtype=np.int32), "more than 65535"),
], ids=["floats", "float32", "above", "below", "uint64", "2-D", "text", "bool", "too many"])
def test_analyze_refuses_what_is_no_block(codes, words):
    with pytest.raises(ValueError, match=words.replace("(", r"\(").replace(")", r"\)")):
        orvellin.analyze(codes)


@pytest.mark.parametrize("given,assumed,said", [
    ({}, ["gain", "rate_sps", "vref_v"],
     "gain, data rate and Vref not in the call: assumed 1, 30000 SPS, 2.5 V "
     "(give gain=/rate_sps=/vref=)"),
    ({"gain": 8, "vref": 2.5}, ["rate_sps"],
     "data rate not in the call: assumed 30000 SPS (give rate_sps=)"),
    ({"gain": 1, "vref": 2.5, "rate_sps": 30000}, [], None),
], ids=["nothing given", "no rate", "all given"])
def test_analyze_names_the_settings_it_assumes(given, assumed, said):
    codes = np.arange(100) % 7
    with warnings.catch_warnings(record=True) as warned:
        warnings.simplefilter("always")
        figures = orvellin.analyze(codes, **given)
    assert figures["assumed"] == assumed
    assert [str(warning.message) for warning in warned] == ([said] if said else [])
    settings = [text for text in figures["warnings"] if "not in the call" in text]
    assert settings == ([said] if said else [])


def test_no_codes_have_no_figures():
    figures = orvellin.analyze([])
    assert figures["count"] == 0
    assert all(figures[key] is None for key in ("mean_code", "rms_noise_uv", "snr_db",
                                                 "sine_fit_hz", "min_code"))


@pytest.mark.parametrize("window,scipy_window", [("hann", "hann"),
                                                  ("blackman-harris", "blackmanharris"),
                                                  ("flat-top", "flattop")])
@pytest.mark.parametrize("segment", [None, 1000])
def test_psd_is_scipys_welch(folder, window, scipy_window, segment):
    """White noise of known RMS: its density sigma / sqrt(rate / 2), and bin
    for bin scipy's Welch of the block's volts."""
    scipy_signal = pytest.importorskip("scipy.signal")
    rng = np.random.default_rng(3)
    codes = np.round(rng.normal(0, 50, 65535)).astype(np.int32)
    path = folder / "noise.txt"
    path.write_bytes("".join(f"{int(code):>9}\r\n" for code in codes).encode())
    block = orvellin.load(path, gain=4, vref=2.5, rate_sps=1000)
    frequency, density = block.psd(segment=segment, window=window)
    length = segment or 8192
    volts = codes * volts_per_code(4, 2.5)
    f, pxx = scipy_signal.welch(volts, fs=1000, window=scipy_window, nperseg=length,
                                noverlap=length // 2, detrend="linear")
    assert np.allclose(frequency, f, rtol=1e-12)
    assert np.allclose(density, np.sqrt(pxx) * 1e9, rtol=1e-6)
    expected = 50 * volts_per_code(4, 2.5) * 1e9 / np.sqrt(500)
    assert abs(np.median(density[1:-1]) / expected - 1) < 0.05
    assert abs(block.figures()["noise_density_nv_rthz"] / expected - 1) < 0.03


@pytest.mark.parametrize("arguments,says", [
    ({"window": "hamming"}, r"bad --window 'hamming' \(hann, blackman-harris or flat-top\)"),
    ({"segment": 8}, r"bad --segment '8' \(a count from 16 to 65535\)"),
    ({"segment": np.int16(2000)}, r"--segment 2000 is longer than the block's 1000 results"),
    ({"segment": np.uint64(2**64 - 1)},
     r"bad --segment '18446744073709551615' \(a count from 16 to 65535\)"),
    ({"window": 1}, r"^window: a str is due, not int$"),
    ({"segment": 100.5}, r"^segment: an integer is due, not float$"),
    ({"segment": np.True_}, r"^segment: an integer is due"),
])
def test_psd_refuses_what_it_cannot_do(text_file, arguments, says):
    path, _ = text_file
    with pytest.warns(UserWarning):
        block = orvellin.load(path)
    wrong_type = says.startswith("^")
    with pytest.raises(TypeError if wrong_type else ValueError, match=says):
        block.psd(**arguments)
