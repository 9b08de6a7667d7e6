#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Python module's collection for the acquisition benchmark: COUNT
results from the EVM on PORT, the way a user's script collects them with
the module.

    PYTHONPATH=build/python module_collect.py PORT COUNT

It opens the EVM with orvellin.open(PORT) (the handshake), then times one
evm.collect(COUNT): the eleven register reads the block records, the
results of the filter's settling and the COUNT results. It prints the CPU
time of its whole process (every thread) and the wall time of that call,
as the last line of its output:

    cpu_seconds=C wall_seconds=W

Exits 1 when the collection fails, 2 on a bad command line.
"""

import sys
import time

# numpy is imported first, as a script that looks at its blocks does: the
# module's blocks are numpy arrays, and numpy's first import (about 0.1 s,
# once a process) would otherwise fall into the evm.collect timed.
import numpy  # noqa: F401

import orvellin


def main(argv):
    if len(argv) != 3 or not argv[2].isdigit() or not 1 <= int(argv[2]) <= 65535:
        print("usage: module_collect.py PORT COUNT (COUNT 1 to 65535)", file=sys.stderr)
        return 2
    port_name, count = argv[1], int(argv[2])
    try:
        with orvellin.open(port_name) as evm:
            cpu_start = time.process_time()
            wall_start = time.perf_counter()
            block = evm.collect(count)
            cpu = time.process_time() - cpu_start
            wall = time.perf_counter() - wall_start
    except orvellin.Error as error:
        print(f"module_collect.py: {error}", file=sys.stderr)
        return 1
    if len(block.codes) != count:
        print(f"module_collect.py: {len(block.codes)} of {count} results", file=sys.stderr)
        return 1
    print(f"cpu_seconds={cpu:.6f} wall_seconds={wall:.6f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
