# SPDX-License-Identifier: GPL-3.0-or-later
"""The module as a face of the command table: a call for every command,
documented and typed, and calls that send what the command line sends for
the same request, their values read by type."""

import inspect
import pathlib
import re

import numpy as np
import pytest

import orvellin
from conftest import cli_messages, run_cli

STUBS = pathlib.Path(orvellin.__file__).with_name("__init__.pyi").read_text(encoding="utf-8")


def frames(log):
    """The frames a simulator's --log took in, one "55 01 F0 00 00 0F" each."""
    return log.read_text().splitlines()


def resolved(dotted):
    """The object "Evm.collect" or "load" names in the module."""
    owner, _, name = dotted.rpartition(".")
    return inspect.getattr_static(getattr(orvellin, owner) if owner else orvellin, name)


def stub_declares(dotted):
    """Whether __init__.pyi declares it: "def name(" in its class's body, or
    at the top level for a function."""
    owner, _, name = dotted.rpartition(".")
    body = STUBS
    if owner:
        found = re.search(rf"^class {owner}\b.*?(?=^\S)", STUBS, re.S | re.M)
        body = found.group(0) if found else ""
    indent = r"\s+" if owner else ""
    return re.search(rf"^{indent}def {name}\(", body, re.M) is not None


def test_every_command_has_a_documented_and_stubbed_call():
    rows = orvellin._commands()
    names = [row["name"] for row in rows]
    assert {"regs", "collect", "sweep", "profile save"} <= set(names)
    assert sorted(names) == sorted(orvellin._COMMAND_METHODS), \
        "a command without its call, or a call of no command"
    for name in names:
        dotted = orvellin._COMMAND_METHODS[name]
        call = resolved(dotted)
        assert (call.__doc__ or "").strip(), f"{dotted} ({name}) has no docstring"
        assert stub_declares(dotted), f"__init__.pyi lacks {dotted} ({name})"


def test_the_table_says_what_each_command_takes_and_whether_it_writes():
    rows = {row["name"]: row for row in orvellin._commands()}
    assert {name for name, row in rows.items() if not row["changes_board"]} == {
        "regs", "collect", "analyze", "profile save", "log"}
    assert rows["write"]["argument"] == {"key": "registers", "kind": "registers"}
    assert rows["regs"]["argument"] is None and rows["regs"]["options"] == []
    assert {"key": "count", "kind": "count"} in rows["collect"]["options"]
    assert {"key": "no_calibrate", "kind": "flag"} in rows["sweep"]["options"]
    assert all(row["summary"] for row in rows.values())


# The same request through the module and through the command line, each on
# its own simulated EVM started alike: the same frames, in the same order.
# Every number of the module's calls is of another type than a Python int.
SAME_FRAMES = {
    "collect": (lambda evm, _: evm.collect(np.uint8(0x23), vref=np.float32(2.5)),
                ["collect", "-n", "35"]),
    "calibrate": (lambda evm, _: evm.calibrate("self-gain"), ["calibrate", "self-gain"]),
    "set": (lambda evm, _: evm.set(gain=np.int64(8), rate=np.float64(100)),
            ["set", "gain=8", "rate=100"]),
    "write": (lambda evm, _: evm.write(DRATE=np.uint16(0x82), MUX=np.int8(0x23)),
              ["write", "DRATE=82", "MUX=23"]),
    "sweep": (lambda evm, _: evm.sweep(gains=np.array([1, 8], dtype=np.uint64),
                                       rates=[np.float32(100)], n=np.int16(16), calibrate=False),
              ["sweep", "--gain", "1,8", "--rate", "100", "-n", "16", "--no-calibrate"]),
    "blocks": (lambda evm, _: list(evm.blocks(np.int32(20), count=np.uint8(2))),
               ["log", "-o", "{folder}/trend.csv", "-n", "20", "--blocks", "2"]),
    "profile load": (lambda evm, folder: evm.load_profile(folder / "board.ini"),
                     ["profile", "load", "{folder}/board.ini"]),
}


@pytest.mark.parametrize("name", SAME_FRAMES)
def test_a_call_sends_the_command_lines_frames(start_sim, folder, name):
    call, args = SAME_FRAMES[name]
    profile = folder / "board.ini"
    with orvellin.open(simulate=True, simulate_instant=True) as evm:
        evm.set(gain=4, rate=1000, mux=("AIN4", "AIN5"))
        evm.save_profile(profile)
    cli_log, module_log = folder / "cli.log", folder / "module.log"
    cli_port = start_sim("--instant", "--log", cli_log)
    module_port = start_sim("--instant", "--log", module_log)
    code, _, err = run_cli("--port", cli_port, *(a.format(folder=folder) for a in args))
    assert code == 0, err
    with orvellin.open(module_port) as evm:
        call(evm, folder)
    assert len(frames(module_log)) > 1
    assert frames(module_log) == frames(cli_log)


def test_a_saved_profile_is_the_command_lines_file_and_loads_back(start_sim, folder):
    port = start_sim("--instant")
    with orvellin.open(port) as evm:
        evm.set(gain=16, rate=500)
        saved = evm.save_profile(folder / "module.ini")
        assert saved == evm.registers
    code, _, err = run_cli("--port", port, "profile", "save", folder / "cli.ini")
    assert code == 0, err
    assert (folder / "module.ini").read_bytes() == (folder / "cli.ini").read_bytes()
    with orvellin.open(simulate=True, simulate_instant=True) as fresh:
        assert fresh.load_profile(folder / "module.ini") == saved
        assert (fresh.gain, fresh.rate) == (16, 500.0)


def test_a_profile_lacking_registers_warns_as_the_command_line_does(start_sim, folder):
    text = (folder / "board.ini")
    with orvellin.open(simulate=True, simulate_instant=True) as evm:
        evm.save_profile(text)
    lines = [line for line in text.read_text().splitlines() if not line.startswith("MUX")]
    text.write_text("\n".join(lines) + "\n")
    code, _, err = run_cli("--port", start_sim("--instant"), "profile", "load", text)
    assert code == 0, err
    with orvellin.open(simulate=True, simulate_instant=True) as evm:
        with pytest.warns(UserWarning) as warned:
            assert evm.load_profile(str(text))["MUX"] == 0
    said = [line.removeprefix("warning: ") for line in cli_messages(err).splitlines()]
    assert [str(warning.message) for warning in warned] == said and said


def test_a_refused_profile_is_an_os_error_in_the_command_lines_words_and_sends_nothing(
        start_sim, folder):
    path = folder / "other.ini"
    path.write_text("[EVM]\nTarget=another\n[REG]\nMUX=01\n")
    code, _, err = run_cli("--simulate", "profile", "load", path)
    assert code == 4
    log = folder / "frames.log"
    with orvellin.open(start_sim("--instant", "--log", log)) as evm:
        sent = frames(log)
        with pytest.raises(OSError) as refused:
            evm.load_profile(path)
        assert frames(log) == sent
    assert str(refused.value) == cli_messages(err)


def test_the_module_links_the_command_layer_and_not_the_command_line():
    # The map of the libraries, which the architecture check keeps equal to
    # the build's own graph.
    dot = (pathlib.Path(__file__).resolve().parents[2] / "docs" / "architecture.dot").read_text()
    names = dict(re.findall(r'"(node\d+)" \[ label = "([^"]+)"', dot))
    links = {(names[a], names[b]) for a, b in re.findall(r'"(node\d+)" -> "(node\d+)"', dot)}
    assert ("orvellin_python", "orvellin_commands") in links
    assert ("orvellin_cli", "orvellin_commands") in links
    assert ("orvellin_python", "orvellin_cli") not in links
    assert ("orvellin_cli", "orvellin_python") not in links
