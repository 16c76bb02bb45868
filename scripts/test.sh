#!/usr/bin/env bash
# The project's test command: installs what is missing, then builds and passes every test,
# once as built and once under AddressSanitizer and UndefinedBehaviorSanitizer; builds for 64-bit
# Windows and runs those tests and the five-test program under Wine (its log and workbook must be
# Linux's, byte for byte), compiles for 32-bit Windows, and runs each fuzz target for a minute in
# libFuzzer's fork mode.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/bootstrap.sh"
jobs=${QUILLMARK_JOBS:-$(nproc)}

step() { printf '\n== %s\n' "$*" >&2; }

step "release build and tests"
"$top/scripts/build.sh" release
ctest --test-dir "$top/build/release" --output-on-failure -j "$jobs"

step "sanitizer build and tests"
"$top/scripts/build.sh" sanitize
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
ctest --test-dir "$top/build/sanitize" --output-on-failure -j "$jobs"

step "Windows: 64-bit build, its tests and the five-test program under Wine; 32-bit build (MinGW-w64)"
"$top/scripts/test-windows.sh"

if [[ -x "$top/scripts/fuzz.sh" ]]; then
  step "fuzz targets, 60 s each in fork mode"
  "$top/scripts/fuzz.sh" 60
fi
