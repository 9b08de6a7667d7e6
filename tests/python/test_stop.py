# SPDX-License-Identifier: GPL-3.0-or-later
"""Ctrl-C, a SIGINT to the test's own process, during a collection: it stops
as orvellin-cli stops, the EVM's block waited out and a sweep's registers
written back, then KeyboardInterrupt is raised and the EVM answers at once."""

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


@pytest.mark.parametrize("name", STOPPED)
def test_ctrl_c_waits_the_block_out_restores_and_raises(pty_sim, name):
    with orvellin.open(pty_sim) as evm:
        evm.set(rate=RATE, mux=("AIN2", "AIN3"), gain=2)
        before = evm.registers
        start = time.monotonic()
        timer = interrupt_later(INTERRUPT_AFTER)
        try:
            with pytest.raises(KeyboardInterrupt):
                STOPPED[name](evm)
        finally:
            timer.cancel()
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
        timer = interrupt_later(INTERRUPT_AFTER)
        try:
            with pytest.raises(KeyboardInterrupt):
                next(blocks)
        finally:
            timer.cancel()
        with pytest.raises(StopIteration):
            next(blocks)
        assert len(next(evm.blocks(2)).codes) == 2
