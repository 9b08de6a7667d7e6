# SPDX-License-Identifier: GPL-3.0-or-later
"""Fixtures of the Python module's tests.

CTest's `python_module` runs them with the module on PYTHONPATH and the
two executables named in the environment: ORVELLIN_EVM_SIM (the simulated
EVM on a pseudo-terminal) and ORVELLIN_CLI (the command line, the module's
twin, whose files, documents and messages the tests compare with the
module's). Run by hand from the source tree:

    PYTHONPATH=build/python ORVELLIN_EVM_SIM=build/bin/orvellin-evm-sim \\
    ORVELLIN_CLI=build/bin/orvellin-cli /usr/bin/python3 -m pytest tests/python

Nothing of the user's is touched: the transform plans go to a cache folder
of this run (and `orvellin-cli --simulate`'s registers to a runtime folder
of this run), and each test gets a settings folder of its own, so that the
port one test's EVM answered on (which the module and the command line
remember) is never tried by another.
"""

import os
import select
import subprocess
import tempfile

import pytest

_RUN_FOLDER = tempfile.TemporaryDirectory(prefix="orvellin-pytest-")
os.environ["XDG_CACHE_HOME"] = os.path.join(_RUN_FOLDER.name, "cache")
os.environ["XDG_CONFIG_HOME"] = os.path.join(_RUN_FOLDER.name, "config")
os.environ["XDG_RUNTIME_DIR"] = os.path.join(_RUN_FOLDER.name, "runtime")

EVM_SIM = os.environ.get("ORVELLIN_EVM_SIM", "")
CLI = os.environ.get("ORVELLIN_CLI", "")

# How long the simulator may take to print its port.
_START_SECONDS = 10
# How long a command line may run before the test fails.
_CLI_SECONDS = 120


@pytest.fixture(autouse=True)
def own_settings(tmp_path, monkeypatch):
    """A settings folder for this test alone (the remembered port)."""
    monkeypatch.setenv("XDG_CONFIG_HOME", str(tmp_path / "config"))


class Simulators:
    """orvellin-evm-sim processes started for one test, all ended with it."""

    def __init__(self):
        self._processes = []

    def start(self, *args):
        """Starts `orvellin-evm-sim ARGS...` and returns its port's path, the
        first line it prints. With no arguments it behaves as a board does:
        paced, a block streamed whole, calibrations that take time, a filter
        that settles, noise new on every start; "--instant" for a test of
        something else, "--seed", N for two whose results are compared."""
        if not EVM_SIM:
            pytest.fail("ORVELLIN_EVM_SIM must name the orvellin-evm-sim executable")
        process = subprocess.Popen([EVM_SIM, *map(str, args)], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        self._processes.append(process)
        ready, _, _ = select.select([process.stdout], [], [], _START_SECONDS)
        line = process.stdout.readline().strip() if ready else ""
        if not line:
            pytest.fail(f"orvellin-evm-sim {' '.join(map(str, args))} printed no port: "
                        f"{process.stderr.read() if process.poll() is not None else ''}")
        return line

    def stop_all(self):
        for process in self._processes:
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
            process.stdout.close()
            process.stderr.close()
        self._processes.clear()


@pytest.fixture
def start_sim():
    """A function that starts one more orvellin-evm-sim with the arguments
    given and returns its port: `port = start_sim("--instant")`. Every
    simulator it started is ended after the test."""
    simulators = Simulators()
    yield simulators.start
    simulators.stop_all()


@pytest.fixture
def pty_sim(request, start_sim):
    """The port of an orvellin-evm-sim started for this test, ended after it.
    Its arguments are the fixture's parameter, a list, given indirectly:

        @pytest.mark.parametrize("pty_sim", [["--instant"]], indirect=True)
        def test_x(pty_sim): ...

    Without one it starts with none: a board's pace and behaviours."""
    return start_sim(*getattr(request, "param", []))


def run_cli(*args, timeout=_CLI_SECONDS, untranslated=False):
    """Runs `orvellin-cli ARGS...` and returns (exit code, standard output,
    standard error), both as text. The command line gives the system's
    messages ("No such file or directory") in the user's language; the
    module, like Python itself, which sets no LC_MESSAGES, gives them
    untranslated: `untranslated` runs the command line so too, for
    comparing such messages under any locale."""
    if not CLI:
        pytest.fail("ORVELLIN_CLI must name the orvellin-cli executable")
    env = dict(os.environ, LC_ALL="C.UTF-8") if untranslated else None
    done = subprocess.run([CLI, *map(str, args)], capture_output=True, text=True,
                          timeout=timeout, env=env)
    return done.returncode, done.stdout, done.stderr


@pytest.fixture
def cli():
    """run_cli: `code, out, err = cli("--port", port, "regs", "--json")`."""
    return run_cli


def cli_messages(stderr):
    """The lines of the command line's error stream without its
    "orvellin-cli: " in front: the text the module's exception carries."""
    prefix = "orvellin-cli: "
    return "\n".join(line[len(prefix):] if line.startswith(prefix) else line
                     for line in stderr.splitlines())


@pytest.fixture
def folder(tmp_path):
    """A pathlib.Path to an empty folder of this test."""
    path = tmp_path / "files"
    path.mkdir()
    return path
