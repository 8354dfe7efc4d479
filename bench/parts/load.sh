#!/usr/bin/env bash
# Load layer: fit search of 100 000 boxes next to a bare scan; pallet layers against the bound.
set -euo pipefail
"$1/bench/bench_load"
