#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads a noise table's CSV as the README shows it, for test_cli.

    table_oracle.py CSV

Reads CSV with pandas, read_csv(CSV, comment="#"), and prints one JSON
object: "columns", the column names, and "rows", each row's values as
numbers, null where the file has none. Exits 3 saying what to install when
pandas is missing.
"""

import json
import sys


def main():
    try:
        import pandas as pd
    except ImportError as missing:
        print("%s has no %s: install python3-%s" % (sys.executable, missing.name, missing.name))
        sys.exit(3)

    table = pd.read_csv(sys.argv[1], comment="#")
    rows = [[None if pd.isna(value) else float(value) for value in row]
            for row in table.itertuples(index=False)]
    print(json.dumps({"columns": list(table.columns), "rows": rows}))


if __name__ == "__main__":
    main()
