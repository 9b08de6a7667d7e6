# SPDX-License-Identifier: GPL-3.0-or-later
"""Files and figures: what the module reads, writes and measures is what
orvellin-cli reads, writes and measures for the same block, byte for byte
and figure for figure, with the same refusals in the same words."""

import json
import warnings

import numpy as np
import pytest

import orvellin
from conftest import Simulators, cli_messages, run_cli


@pytest.fixture(scope="module")
def made(tmp_path_factory):
    """Files the command line collected from one simulator: a capture of
    the test tone, one of the shorted pair at gain 8 and another Vref, and a
    text file with its raw file. The simulator answers at once (these tests
    are about files, not about coping with a board)."""
    where = tmp_path_factory.mktemp("made")
    simulators = Simulators()
    try:
        port = simulators.start("--instant")
        for args in (["collect", "-n", "1000", "-o", where / "tone.csv"],
                     ["set", "mux=AIN2,AIN3", "gain=8"],
                     ["collect", "-n", "500", "--vref", "4.096", "-o", where / "shorted.csv"],
                     ["collect", "-n", "300", "-o", where / "pair.txt"]):
            code, _, err = run_cli("--port", port, *args)
            assert code == 0, err
    finally:
        simulators.stop_all()
    return where


@pytest.mark.parametrize("name", ["tone.csv", "shorted.csv"])
def test_a_capture_is_saved_byte_for_byte_as_the_command_line_saves_it(made, folder, name):
    block = orvellin.load(made / name)
    block.save(folder / "again.csv")
    assert (folder / "again.csv").read_bytes() == (made / name).read_bytes()


@pytest.mark.parametrize("name", ["pair.bin", "pair.txt"])
def test_the_text_pair_is_saved_byte_for_byte(made, folder, name):
    """From the raw file the items are those that arrived; from the text file
    the codes alone, whose items must be those the board sent."""
    orvellin.load(made / name).save(str(folder / "again.txt"))
    assert (folder / "again.txt").read_bytes() == (made / "pair.txt").read_bytes()
    assert (folder / "again.bin").read_bytes() == (made / "pair.bin").read_bytes()


@pytest.mark.parametrize("name", ["tone.csv", "shorted.csv"])
def test_volts_are_the_captures_bit_for_bit(made, name):
    block = orvellin.load(made / name)
    lines = [line for line in (made / name).read_text().splitlines()
             if not line.startswith("#")]
    column = np.genfromtxt(lines, delimiter=",", names=True)["volts"]
    assert np.array_equal(block.volts, column)
    assert np.array_equal(block.volts,
                          block.codes * (2 * block.vref_v / (block.gain * 2 ** 23)))


FLAGS = [
    ({}, []),
    ({"gain": 8}, ["--gain", "8"]),
    ({"vref": 4.096, "rate_sps": 100}, ["--vref", "4.096", "--rate", "100"]),
]


@pytest.mark.parametrize("name", ["tone.csv", "shorted.csv", "pair.txt", "pair.bin"])
@pytest.mark.parametrize("given,flags", FLAGS, ids=["as recorded", "gain", "vref and rate"])
def test_figures_are_the_command_lines(made, name, given, flags):
    code, out, err = run_cli("--json", "analyze", *flags, made / name)
    assert code == 0, err
    document = json.loads(out)
    with warnings.catch_warnings(record=True) as warned:
        warnings.simplefilter("always")
        block = orvellin.load(made / name, **given)
    assert block.figures() == document
    # The warnings of the settings, in the command line's words: one that
    # overrides the file's, those a text file lacks.
    settings = [text for text in document["warnings"]
                if text.startswith("--") or " not in the file: assumed " in text]
    assert [str(warning.message) for warning in warned] == settings
    assert all(warning.category is UserWarning for warning in warned)


def test_a_setting_that_differs_from_the_file_is_used_with_a_warning(made):
    with pytest.warns(UserWarning, match=r"^--gain 2 used; the file says 8$"):
        block = orvellin.load(made / "shorted.csv", gain=2)
    assert block.gain == 2


def cut_off_row(tone):
    return tone[:tone.rstrip("\n").rfind("\n") + 1].encode()


# Each file the readers refuse, by a name saying why: its bytes, made from the
# command line's capture of the tone; None for a folder, absent for no file.
REFUSED = {
    "bad check byte.bin": lambda tone: bytes([0, 0, 1, 1, 0, 0, 2, 0]),
    "cut short.bin": lambda tone: bytes([0, 0, 1, 1, 0, 0]),
    "no items.bin": lambda tone: b"",
    "letters.txt": lambda tone: b"      12\r\n     1x3\r\n",
    "lost line.txt": lambda tone: b"       1\r\n\r\n       2\r\n",
    "utf16.txt": lambda tone: "       1\r\n".encode("utf-16"),
    "row cut off.csv": cut_off_row,
    "other version.csv": lambda tone: tone.replace("capture 1", "capture 2").encode(),
    "a folder.csv": lambda tone: None,
    "missing.csv": "absent",
}


@pytest.mark.parametrize("name", REFUSED)
def test_refused_files_are_os_errors_in_the_command_lines_words(made, folder, name):
    path = folder / name
    if callable(REFUSED[name]):
        content = REFUSED[name]((made / "tone.csv").read_text())
        if content is None:
            path.mkdir()
        else:
            path.write_bytes(content)
    code, _, err = run_cli("analyze", path, untranslated=True)
    assert code == 4
    with pytest.raises(OSError) as refusal:
        orvellin.load(path)
    assert str(refusal.value) == cli_messages(err)
    assert str(path) in str(refusal.value)


# Each value with the word that says the same on the command line: an
# infinite float is a number beyond the doubles there.
SETTINGS = [
    ("gain", 3, "3"),
    ("gain", np.uint8(0), "0"),
    ("vref", -1.0, "-1.0"),
    ("vref", 0, "0"),
    ("vref", float("inf"), "1e999"),
    ("vref", float("nan"), "nan"),
    ("vref", 10**400, "1e400"),
    ("rate_sps", 0.0, "0.0"),
    ("rate_sps", np.int16(-5), "-5"),
]


@pytest.mark.parametrize("setting,value,text", SETTINGS)
def test_bad_settings_are_value_errors_in_the_command_lines_words(made, setting, value, text):
    flag = {"gain": "--gain", "vref": "--vref", "rate_sps": "--rate"}[setting]
    code, _, err = run_cli("analyze", flag, text, made / "tone.csv")
    assert code == 2
    shown = str(int(value)) if isinstance(value, (int, np.integer)) else repr(float(value))
    said = cli_messages(err).splitlines()[0].replace(f"'{text}'", f"'{shown}'")
    with pytest.raises(ValueError) as refused:
        orvellin.load(made / "tone.csv", **{setting: value})
    assert str(refused.value) == said
    with pytest.raises(ValueError) as refused:
        orvellin.analyze([1, 2, 3], **{setting: value})
    assert str(refused.value) == said


@pytest.mark.parametrize("setting,value,due", [
    ("gain", 2.0, "an integer"),
    ("gain", np.True_, "an integer"),
    ("vref", True, "a number"),
    ("rate_sps", "100", "a number"),
])
def test_settings_of_a_wrong_type_are_type_errors_naming_them(made, setting, value, due):
    for call in (lambda: orvellin.load(made / "tone.csv", **{setting: value}),
                 lambda: orvellin.analyze([1, 2, 3], **{setting: value})):
        with pytest.raises(TypeError, match=f"^{setting}: {due} is due"):
            call()
    with pytest.raises(TypeError, match="^path: a str or a path is due, not int"):
        orvellin.load(5)


def test_a_file_of_another_kind_is_refused_as_collect_refuses_it(made, folder):
    code, _, err = run_cli("collect", "-o", folder / "run.dat")
    assert code == 2
    with pytest.raises(ValueError) as refused:
        orvellin.load(made / "tone.csv").save(folder / "run.dat")
    assert str(refused.value) == cli_messages(err).splitlines()[0]
    assert list(folder.iterdir()) == []


@pytest.mark.parametrize("name", ["run.csv", "run.txt"])
def test_a_file_that_cannot_be_written_is_an_os_error_naming_it(made, folder, name):
    path = folder / "no such folder" / name
    with pytest.raises(OSError, match="no such folder"):
        orvellin.load(made / "pair.bin").save(path)
    assert list(folder.iterdir()) == []


def test_an_existing_file_is_replaced_whole(made, folder):
    path = folder / "run.csv"
    path.write_text("old\n")
    orvellin.load(made / "tone.csv").save(path)
    assert path.read_bytes() == (made / "tone.csv").read_bytes()
    assert sorted(p.name for p in folder.iterdir()) == ["run.csv"]
