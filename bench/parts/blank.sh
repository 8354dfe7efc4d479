#!/usr/bin/env bash
# The blank: geometry and DXF text of one box, SVG and PDF exports, redraw of the view.
set -euo pipefail
"$1/bench/bench_blank"
