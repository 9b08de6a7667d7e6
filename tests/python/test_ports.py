# SPDX-License-Identifier: GPL-3.0-or-later
"""orvellin.Port, ports() and scan(): the system's ports, and every
candidate port tried as orvellin-cli scan tries it, through its code."""

import json
import os
import threading

import pytest

import orvellin
from conftest import cli_messages


def test_a_port_is_a_named_tuple_of_its_identity():
    port = orvellin.Port("/dev/ttyUSB0", "EVM adapter", 0x0451, 0xBC01, "EVM-0042")
    assert port == orvellin.Port(name="/dev/ttyUSB0", description="EVM adapter", vid=0x0451,
                                 pid=0xBC01, serial="EVM-0042")
    name, description, vid, pid, serial = port
    assert (port.name, port.vid, port.serial) == (name, 0x0451, "EVM-0042")
    assert repr(port).startswith("Port(name='/dev/ttyUSB0'")
    assert orvellin.Port.__module__ == "orvellin"


def test_the_systems_ports_are_listed_with_their_identity():
    listed = orvellin.ports()
    assert isinstance(listed, list)
    for port in listed:
        assert isinstance(port, orvellin.Port)
        assert isinstance(port.name, str) and port.name
        assert isinstance(port.description, str)
        # A USB identity whole or not at all; the serial number only with it.
        assert (port.vid is None) == (port.pid is None)
        assert all(isinstance(i, int) and 0 <= i <= 0xFFFF for i in (port.vid, port.pid)
                   if i is not None)
        assert port.serial is None or (isinstance(port.serial, str) and port.vid is not None)


def answers(scanned, name):
    return [answered for port, answered in scanned if port == name]


@pytest.mark.parametrize("pty_sim", [["--instant"]], indirect=True)
def test_scan_finds_the_evm_and_resets_it_as_the_command_line_does(pty_sim, cli):
    code, _, err = cli("--port", pty_sim, "write", "MUX=23")
    assert code == 0, err
    scanned = orvellin.scan(pty_sim)
    assert scanned[0] == (pty_sim, True)
    code, out, err = cli("--port", pty_sim, "--json", "regs")
    assert code == 0, err
    assert json.loads(out)["registers"]["MUX"] == "01", "the EVM that answered is reset"
    code, out, _ = cli("--port", pty_sim, "--json", "scan")
    assert scanned == [(port["port"], port["answered"]) for port in json.loads(out)["ports"]]


def test_a_port_without_an_evm_is_listed_as_not_answering(tmp_path):
    controller, terminal = os.openpty()
    try:
        silent = os.ttyname(terminal)
        missing = str(tmp_path / "no-such-port")
        scanned = orvellin.scan([silent, missing])
        assert scanned[:2] == [(silent, False), (missing, False)]
    finally:
        os.close(controller)
        os.close(terminal)


def test_a_scan_lets_other_threads_run_while_it_waits():
    """The scan waits out a silent port's handshake (a second or so) without
    the GIL: a thread that needs it goes on meanwhile."""
    controller, terminal = os.openpty()
    ticks, done = [], threading.Event()

    def tick():
        while not done.wait(0.01):
            ticks.append(1)

    ticker = threading.Thread(target=tick)
    ticker.start()
    try:
        orvellin.scan([os.ttyname(terminal)])
    finally:
        done.set()
        ticker.join()
        os.close(controller)
        os.close(terminal)
    assert len(ticks) >= 20


def test_the_simulated_evm_is_scanned_after_the_named_ports(tmp_path):
    missing = str(tmp_path / "no-such-port")
    scanned = orvellin.scan(ports=[missing], simulate=True, simulate_instant=True)
    assert scanned[:2] == [(missing, False), ("SIM", True)]


@pytest.mark.parametrize("pty_sim", [["--instant", "--fault", "failing-reset"]], indirect=True)
def test_an_evm_whose_reset_fails_is_an_evm_error_in_the_tools_words(pty_sim, cli):
    code, _, err = cli("--port", pty_sim, "scan")
    assert code == 1
    with pytest.raises(orvellin.EvmError) as failed:
        orvellin.scan([pty_sim])
    assert str(failed.value) == cli_messages(err)
    assert "Reset EVM failed !" in str(failed.value)
