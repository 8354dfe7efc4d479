#!/usr/bin/env bash
# Catalogue browser: keystrokes in both searches next to the bare queries, and the document writer.
set -euo pipefail
"$1/bench/bench_browser"
