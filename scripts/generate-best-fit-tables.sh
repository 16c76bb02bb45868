#!/usr/bin/env bash
# Writes Platform/Ole/Internal/BestFitTables.h from the best-fit mappings of the system's own
# WideCharToMultiByte: compiles scripts/best-fit-tables.cpp with MinGW-w64 and runs it under
# wine64 in the Wine prefix of build/mingw64.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -static -o "$work/best-fit-tables.exe" "$top/scripts/best-fit-tables.cpp"
bash "$top/scripts/wine-run.sh" "$top/build/mingw64/wine-prefix" "$work/best-fit-tables.exe" | tr -d '\r' \
  > "$top/Platform/Ole/Internal/BestFitTables.h"
