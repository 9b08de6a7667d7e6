#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Formats every committed C++ file with the committed .clang-format:
#   scripts/format.sh          rewrites the files in place
#   scripts/format.sh --check  changes nothing; lists each file that differs
#                              from its formatted form and exits 1 if any does
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
case "${1:-}" in
    "") ;;
    --check) check=1 ;;
    *)
        echo "usage: scripts/format.sh [--check]" >&2
        exit 2
        ;;
esac
if ! command -v clang-format >/dev/null; then
    echo "format.sh needs clang-format (Debian: apt-get install clang-format)" >&2
    exit 2
fi

# Files deleted in the working tree but still in the index are left out.
mapfile -t files < <(git ls-files --cached --exclude-standard -- '*.cpp' '*.h' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
if [ "$check" -eq 0 ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
differing=0
for file in "${files[@]}"; do
    if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
        echo "not formatted: $file (scripts/format.sh formats it)"
        differing=1
    fi
done
exit "$differing"
