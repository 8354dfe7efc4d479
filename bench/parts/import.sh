#!/usr/bin/env bash
# Workbook reading and box import: our reader next to openpyxl reading the same 100 000-row
# workbook, and the whole import into a fresh catalogue (SQLite, then PostgreSQL) next to a bare
# INSERT of the same rows.
# Usage: bench/parts/import.sh <build folder>
set -euo pipefail
build=$1
bin="$build/bench/bench_import"
work=$(mktemp -d)
here=$(cd "$(dirname "$0")" && pwd)
pg=/tmp/veltara-bench-pg-$$
trap '"$here/../../tests/postgres/server.sh" stop "$pg"; rm -rf "$work"' EXIT
book="$work/boxes.xlsx"

"$bin" make "$book" 100000
"$bin" read "$book" 5 | tee "$work/read.txt"
# Debian's interpreter: that is where python3-openpyxl is installed.
/usr/bin/python3 - "$book" 3 <<'PY' | tee "$work/openpyxl.txt"
import sys, time
from openpyxl import load_workbook

path, runs = sys.argv[1], int(sys.argv[2])
times = []
for _ in range(runs):
    start = time.perf_counter()
    book = load_workbook(path, read_only=True)
    cells = 0
    for row in book.worksheets[0].iter_rows(values_only=True):
        for value in row:
            cells += value is not None
    book.close()
    times.append((time.perf_counter() - start) * 1000)
print("import.openpyxl_ms %.1f" % sorted(times)[len(times) // 2])
PY
awk '$1 == "import.read_ms" { r = $2 } $1 == "import.openpyxl_ms" { o = $2 }
     END { printf "import.read_speedup %.1f\n", o / r }' "$work/read.txt" "$work/openpyxl.txt"
"$bin" merge "$book" 3
# The same import into a throw-away PostgreSQL server, next to a bare INSERT there.
"$here/../../tests/postgres/server.sh" start "$pg"
VELTARA_BENCH_POSTGRES=$pg "$bin" merge-postgres "$book" 3
