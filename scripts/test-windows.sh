#!/usr/bin/env bash
# test-windows.sh: the Windows step of test.sh. Builds for 64-bit Windows, runs those tests and
# the five-test program under Wine (wine-program-check.sh: its log and workbook must be Linux's,
# byte for byte, so build/release must exist), and compiles for 32-bit Windows (MinGW-w64).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${QUILLMARK_JOBS:-$(nproc)}

"$top/scripts/build.sh" mingw64
# One Wine session for the step: the prefix made and its server, services and desktop running
# before ctest lists the first test program, until the last program has run.
wine_session=(bash "$top/scripts/wine-session.sh" "$top/build/mingw64/wine-prefix")
"${wine_session[@]}" start
trap '"${wine_session[@]}" stop' EXIT
# A test program that Wine fails to start exits at once with nothing printed (seen once in a
# fresh-clone run, on a test that passes everywhere else): each failed test gets one more try,
# and a test that fails twice fails the step.
ctest --test-dir "$top/build/mingw64" --output-on-failure -j "$jobs" --timeout 120 --repeat until-pass:2
"$top/scripts/wine-program-check.sh"
"${wine_session[@]}" stop
trap - EXIT
"$top/scripts/build.sh" mingw
