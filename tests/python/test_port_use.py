# SPDX-License-Identifier: GPL-3.0-or-later
"""Which port the module and the command line use, through the real serial
code on pseudo-terminals: the port named and no other, each refusal with its
cause, a port another program holds (its lock file) left alone, one device
however spelled, a line that garbles answers taken for no EVM at once, and
Ctrl-C ending the wait for a board still sending a block."""

import os
import signal
import socket
import subprocess
import threading
import time

import pytest

import orvellin
from conftest import CLI, cli_messages, run_cli

LOCK_FOLDER = "/var/lock"
NOT_FOUND = "Can't find VXR5307 !"


def frames_in(log):
    return log.read_text().splitlines() if log.exists() else []


def lock_path(port):
    """The lock file a port's holder keeps: LCK.. and the device's path
    without /dev/, each / a _."""
    return os.path.join(LOCK_FOLDER, "LCK.." + port.removeprefix("/dev/").replace("/", "_"))


@pytest.fixture
def lock_file():
    """Writes a lock file for a port, as another program would; every lock
    file written is removed after the test."""
    written = []

    def write(port, pid, program):
        path = lock_path(port)
        with open(path, "w") as file:
            file.write(f"{pid}\n{program}\n{socket.gethostname()}\n")
        written.append(path)
        return path

    yield write
    for path in written:
        if os.path.exists(path):
            os.remove(path)


@pytest.fixture
def bystander(start_sim, folder, tmp_path):
    """Another EVM, on a port remembered as the one that answered last: a
    run given a port must send it nothing. Returns its frame log."""
    log = folder / "bystander.log"
    port = start_sim("--instant", "--log", log)
    config = tmp_path / "config" / "orvellin"
    config.mkdir(parents=True)
    (config / "last-port").write_text(port + "\n")
    return log


def expected_refusal(port, cause):
    return f'Cannot use the port "{port}": {cause}.'


@pytest.mark.parametrize("case", ["missing", "not a terminal", "empty"])
def test_a_port_that_cannot_be_used_fails_with_its_cause(case, tmp_path, bystander):
    port, code, message = {
        "missing": (str(tmp_path / "no-such-port"), 3,
                    expected_refusal(str(tmp_path / "no-such-port"), "No such file or directory")),
        "not a terminal": ("/dev/null", 3,
                           expected_refusal("/dev/null", "not a serial port (not a terminal)")),
        "empty": ("", 2, "bad --port '' (a port's name: ttyUSB0, /dev/ttyACM0, COM3)"),
    }[case]
    exit_code, out, err = run_cli("--port", port, "regs", untranslated=True)
    assert (exit_code, out, cli_messages(err)) == (code, "", message)
    error = orvellin.NoEvmError if code == 3 else ValueError
    with pytest.raises(error) as failed:
        orvellin.open(port)
    assert str(failed.value) == message
    assert frames_in(bystander) == []


def test_a_port_another_program_holds_is_left_alone(start_sim, folder, lock_file, bystander):
    log = folder / "held.log"
    port = start_sim("--instant", "--log", log)
    holder = subprocess.Popen(["sleep", "60"])
    try:
        lock_file(port, holder.pid, "sleep")
        message = expected_refusal(port, f"in use by sleep, process {holder.pid}")
        code, _, err = run_cli("--port", port, "regs")
        assert (code, cli_messages(err)) == (3, message)
        with pytest.raises(orvellin.NoEvmError) as failed:
            orvellin.open(port)
        assert str(failed.value) == message
        assert orvellin.scan(port) == [(port, False)]
        assert os.path.exists(lock_path(port)), "a live lock file is not removed"
    finally:
        holder.kill()
        holder.wait()
    assert frames_in(log) == [], "nothing sent to the port held"
    assert frames_in(bystander) == []


def test_a_stale_lock_file_is_taken_over(start_sim, folder, lock_file):
    log = folder / "frames.log"
    port = start_sim("--instant", "--log", log)
    gone = subprocess.Popen(["true"])
    gone.wait()
    for use in ("command line", "module"):
        lock_file(port, gone.pid, "orvellin-cli")
        if use == "command line":
            code, _, err = run_cli("--port", port, "regs")
            assert code == 0, err
        else:
            with orvellin.open(port) as evm:
                assert evm.port == port
                # Held meanwhile under this process's name, as the window's
                # port writes its lock files.
                with open(lock_path(port)) as held:
                    pid, program = held.read().splitlines()[:2]
                assert int(pid) == os.getpid()
                assert program == os.path.basename(os.readlink("/proc/self/exe"))
        assert not os.path.exists(lock_path(port)), "the lock goes with the port"
    assert frames_in(log), "the EVM was used"


def test_one_device_is_one_port_however_spelled(start_sim, folder, tmp_path, bystander):
    log = folder / "frames.log"
    port = start_sim("--instant", "--log", log)
    link = tmp_path / "evm-link"
    link.symlink_to(port)
    with orvellin.open(port) as evm:
        sent = len(frames_in(log))
        for spelling in (port.removeprefix("/dev/"), str(link)):
            with pytest.raises(orvellin.Error) as failed:
                orvellin.open(spelling)
            assert type(failed.value) is orvellin.Error
            assert "open already" in str(failed.value)
            program = os.path.basename(os.readlink("/proc/self/exe"))
            code, _, err = run_cli("--port", spelling, "regs")
            assert (code, cli_messages(err)) == (
                3, expected_refusal(spelling, f"in use by {program}, process {os.getpid()}"))
        assert len(frames_in(log)) == sent, "the refused opens sent nothing"
        assert evm.gain in (1, 2, 4, 8, 16, 32, 64), "the Evm goes on undisturbed"
    assert frames_in(bystander) == []


# The handshakes one detection sends: an answer garbled before the port was
# quiet is asked once more; a silent one is not.
GARBLED = {"echo": 2, "stray-byte": 2, "split=1500": 2, "slow=1500": 1}


@pytest.mark.parametrize("fault", GARBLED)
def test_a_line_that_garbles_answers_is_no_evm(fault, start_sim, folder):
    # A board of its own for each, so that a late answer to one cannot
    # reach the other.
    logs = [folder / "cli.log", folder / "module.log"]
    cli_port, module_port = (start_sim("--fault", fault, "--log", log) for log in logs)
    code, _, err = run_cli("--port", cli_port, "regs")
    assert code == 3
    assert cli_messages(err) == (f"{NOT_FOUND}\nTried {cli_port}; with no board at hand, "
                                 "--simulate offers a simulated EVM.")
    with pytest.raises(orvellin.NoEvmError) as failed:
        orvellin.open(module_port)
    assert str(failed.value) == (f"{NOT_FOUND}\nTried {module_port}; with no board at hand, "
                                 "simulate=True offers a simulated EVM.")
    handshake = "55 01 F0 00 00 0F"
    for log in logs:
        assert frames_in(log) == [handshake] * GARBLED[fault], "no reset, nothing else"


def test_scan_asks_only_the_ports_named(start_sim, folder, bystander):
    logs = [folder / "named.log", folder / "other.log"]
    named, other = (start_sim("--instant", "--log", log) for log in logs)
    assert orvellin.scan([named]) == [(named, True)]
    handshake, reset = "55 01 F0 00 00 0F", "55 01 0A 00 00 F5"
    assert frames_in(logs[0]) == [handshake, reset]
    assert frames_in(logs[1]) == [] and frames_in(bystander) == []


def test_ctrl_c_ends_the_wait_for_a_busy_board(start_sim, folder):
    """A command line killed during its block leaves the board sending it
    (150 results at 2.5 SPS, a minute); open() waits, and Ctrl-C ends the
    wait at once, with nothing sent after the handshake."""
    log = folder / "frames.log"
    port = start_sim("--register", "03=03", "--log", log)
    earlier = subprocess.Popen([CLI, "--port", port, "collect", "-n", "147"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while not any(frame.split()[2] == "0F" for frame in frames_in(log)):
        assert time.monotonic() < deadline, frames_in(log)
        time.sleep(0.05)
    earlier.kill()
    earlier.wait()
    before = len(frames_in(log))
    timer = threading.Timer(1.0, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    start = time.monotonic()
    try:
        with pytest.raises(KeyboardInterrupt):
            orvellin.open(port)
    finally:
        timer.cancel()
    assert time.monotonic() - start < 10, "not at the block's end, a minute on"
    assert frames_in(log)[before:] == ["55 01 F0 00 00 0F"]
