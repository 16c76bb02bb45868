#!/usr/bin/env bash
# bench-xls-vs-python.sh [BUILD-DIR] [CELLS]: saving and loading 100,000 cells with this project's
# .xls code against python3-xlwt and python3-xlrd, and opening the file through the server against
# xlrd reading it, measured side by side in one run, and the same for a file of as many formulas;
# prints the ratios and the peak memory of an open per cell, and fails when a ratio is below its
# goal (20 for constants, 1 for formulas).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$top/build/release}
if [[ ! -x "$build/bench/Server/Xls/XlsBenchmark" || ! -x "$build/bench/Server/Model/ServerInvokeBenchmark" ]]; then
  cmake --build "$build" --target XlsBenchmark ServerInvokeBenchmark
fi
exec /usr/bin/python3 "$top/scripts/bench-xls-vs-python.py" "$build/bench/Server/Xls/XlsBenchmark" \
  "$build/bench/Server/Model/ServerInvokeBenchmark" "${2:-100000}"
