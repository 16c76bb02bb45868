#!/usr/bin/env bash
# bench-xls-vs-python.sh [BUILD-DIR] [CELLS]: saving and loading 100,000 cells with this project's
# .xls code against python3-xlwt and python3-xlrd, measured side by side in one run; prints the
# ratios and fails when either is below 20.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$top/build/release}
if [[ ! -x "$build/bench/Server/Xls/XlsBenchmark" ]]; then
  cmake --build "$build" --target XlsBenchmark
fi
exec /usr/bin/python3 "$top/scripts/bench-xls-vs-python.py" "$build/bench/Server/Xls/XlsBenchmark" "${2:-100000}"
