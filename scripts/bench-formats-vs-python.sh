#!/usr/bin/env bash
# bench-formats-vs-python.sh [BUILD-DIR] [CELLS]: SaveAs and Open of 100,000 cells as .xlsx and .csv
# through the server's file path against python3-openpyxl and Python's csv module, side by side in
# one run; prints the ratios and the time per cell at two sizes, and fails when a ratio is below 10.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$top/build/release}
if [[ ! -x "$build/bench/Server/Files/FormatsBenchmark" ]]; then
  cmake --build "$build" --target FormatsBenchmark
fi
exec /usr/bin/python3 "$top/scripts/bench-formats-vs-python.py" "$build/bench/Server/Files/FormatsBenchmark" "${2:-100000}"
