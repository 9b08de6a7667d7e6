# SPDX-License-Identifier: GPL-3.0-or-later
"""Ctrl-C, a SIGINT to the test's own process, during a collection or a
calibration's wait: it stops as orvellin-cli stops, the EVM's block waited
out, a calibration's wait ended, a sweep's registers written back, then
KeyboardInterrupt is raised and the EVM answers at once."""

import contextlib
import os
import signal
import threading
import time

import pytest

import orvellin

# At 10 SPS a block of 20 results, with the 3 of the filter's settling
# before them, takes 2.3 s; Ctrl-C comes well inside it.
RATE = 10
INTERRUPT_AFTER = 0.4

STOPPED = {
    "collect": lambda evm: evm.collect(20),
    "blocks": lambda evm: list(evm.blocks(20)),
    "sweep": lambda evm: evm.sweep(gains=(1, 8), rates=(RATE,), n=20, calibrate=False),
}


def interrupt_later(seconds):
    timer = threading.Timer(seconds, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    return timer


@contextlib.contextmanager
def ctrl_c_after(seconds):
    """Ctrl-C `seconds` into the block, which must end in KeyboardInterrupt."""
    timer = interrupt_later(seconds)
    try:
        with pytest.raises(KeyboardInterrupt):
            yield
    finally:
        timer.cancel()


@pytest.mark.parametrize("name", STOPPED)
def test_ctrl_c_waits_the_block_out_restores_and_raises(pty_sim, name):
    with orvellin.open(pty_sim) as evm:
        evm.set(rate=RATE, mux=("AIN2", "AIN3"), gain=2)
        before = evm.registers
        start = time.monotonic()
        with ctrl_c_after(INTERRUPT_AFTER):
            STOPPED[name](evm)
        # The board sends every result of a block it accepted: the first
        # block ran to its end before the call gave up.
        assert time.monotonic() - start >= 23 / RATE
        # Listening again at once, with the registers it had (a board still
        # streaming would answer after its block, past the read time-out).
        assert evm.registers == before
        assert len(evm.collect(2).codes) == 2


def test_ctrl_c_while_progress_runs_stops_the_in_memory_collection(tmp_path):
    with orvellin.open(simulate=True, simulate_instant=True) as evm:
        before = evm.registers
        told = []

        def progress(done, total):
            told.append(done)
            os.kill(os.getpid(), signal.SIGINT)

        with pytest.raises(KeyboardInterrupt):
            evm.collect(30000, progress=progress)
        assert len(told) == 1 and told[0] < 30000
        assert evm.registers == before
        assert len(evm.collect(100).codes) == 100


def test_blocks_interrupted_are_over(pty_sim):
    with orvellin.open(pty_sim) as evm:
        evm.rate = RATE
        blocks = evm.blocks(20)
        with ctrl_c_after(INTERRUPT_AFTER):
            next(blocks)
        with pytest.raises(StopIteration):
            next(blocks)
        assert len(next(evm.blocks(2)).codes) == 2


# At 2.5 SPS a self calibration keeps the converter busy for 3.2 s.
SLOW = ["--register", "03=03"]
CALIBRATION_SECONDS = 8 / 2.5

WAITING_FOR_A_CALIBRATION = {
    "calibrate": lambda evm: evm.calibrate(),
    "sweep": lambda evm: evm.sweep(gains=[8], rates=[2.5], n=16),
}


@pytest.mark.parametrize("name", WAITING_FOR_A_CALIBRATION)
def test_ctrl_c_ends_a_calibration_wait(start_sim, tmp_path, name):
    # Ctrl-C while a calibration is waited out: calibrate() raises as soon
    # as its wait notices, leaving the converter to finish the calibration
    # (OFC and FSC are its results); sweep() sends no data command for the
    # cell (a block of 19 results, 7.6 s), writes its registers back and
    # then raises. The simulator's frame log shows what was sent.
    log = tmp_path / "frames.log"
    with orvellin.open(start_sim(*SLOW, "--log", log)) as evm:
        before = evm.registers
        start = time.monotonic()
        with ctrl_c_after(INTERRUPT_AFTER):
            WAITING_FOR_A_CALIBRATION[name](evm)
        taken = time.monotonic() - start
        sent = log.read_text()
        assert "55 01 03 00 00 FC" in sent  # the self calibration
        assert "55 01 0F " not in sent  # no data command
        after = evm.registers
        if name == "calibrate":
            assert taken < CALIBRATION_SECONDS
            assert {key: after[key] for key in ("STATUS", "MUX", "ADCON", "DRATE", "IO")} == {
                key: before[key] for key in ("STATUS", "MUX", "ADCON", "DRATE", "IO")}
            # A block asked for now would start after the calibration, past
            # its first result's read time-out.
            time.sleep(CALIBRATION_SECONDS - taken)
        else:
            assert after == before
        assert len(evm.collect(2).codes) == 2
