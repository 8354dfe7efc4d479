#!/usr/bin/env bash
# Catalogue browser: keystrokes in both searches next to the bare queries, on SQLite and on a
# throw-away PostgreSQL server, and the document writer.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
pg=/tmp/veltara-bench-pg-$$
trap '"$here/../../tests/postgres/server.sh" stop "$pg"' EXIT
"$here/../../tests/postgres/server.sh" start "$pg"
VELTARA_BENCH_POSTGRES=$pg "$1/bench/bench_browser"
