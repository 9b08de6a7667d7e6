#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything, then measures one collection through the real serial
# port against the simulated EVM, beside a plain pyserial loop, the command
# line and the Python module (see bench/README.md). Arguments go to the
# benchmark, e.g. --count 10000.
# With "analysis" first, runs the analysis figures benchmark alone instead,
# then the same work in numpy, then the module's analyze beside numpy; the
# arguments after it go to all three, e.g. analysis --repeats 500. With
# "characterise" first, the noise table against the paced simulator, a
# long run's memory over 10000 blocks and orvellin-cli log's over a day of
# blocks, e.g. characterise --rate 10,1000.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build_dir=$(scripts/build.sh | tail -n 1)
# The command line remembers the port that answered; the simulator's
# pseudo-terminals are not the user's, so its runs here keep their own.
export XDG_CONFIG_HOME="$PWD/$build_dir/bench-config"
if [ "${1:-}" = "analysis" ]; then
    shift
    "$build_dir/bin/orvellin-bench-analysis" "$@" | tee "$build_dir/bench-analysis.txt"
    # The same work in numpy and scipy, for comparison (its --count and
    # --repeats), with the goal of at most half their time for every figure;
    # then orvellin.analyze beside numpy in one process; the module is built
    # for the system's interpreter.
    ours=$(awk '/every figure \(analyseBlock/ { for (i = 1; i <= NF; i++) if ($(i + 1) == "ms") { print $i; exit } }' \
        "$build_dir/bench-analysis.txt")
    /usr/bin/python3 bench/analysis/numpy_figures.py --repeats 50 ${ours:+--ours-ms "$ours"} "$@"
    PYTHONPATH="$build_dir/python" exec /usr/bin/python3 bench/analysis/module_vs_numpy.py \
        --repeats 50 "$@"
fi
if [ "${1:-}" = "characterise" ]; then
    shift
    exec "$build_dir/bin/orvellin-bench-characterise" --sim "$build_dir/bin/orvellin-evm-sim" \
        --cli "$build_dir/bin/orvellin-cli" "$@"
fi
# setup.sh installs pyserial for the system interpreter; a python3 found
# earlier on PATH (a version manager's, a virtual environment's) may lack it.
python=python3
if ! "$python" -c "import serial" 2>/dev/null; then
    python=/usr/bin/python3
fi
# The module is the build's, for the system's interpreter.
PYTHONPATH="$build_dir/python" "$build_dir/bin/orvellin-bench-acquisition" \
    --sim "$build_dir/bin/orvellin-evm-sim" --reader bench/read_loop.py --python "$python" \
    --cli "$build_dir/bin/orvellin-cli" --module bench/module_collect.py \
    --module-python /usr/bin/python3 "$@"
