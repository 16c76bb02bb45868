#!/usr/bin/env bash
# build.sh KIND: configures and builds one of the project's build trees under build/KIND.
#   release   the program and its tests, warnings as errors
#   sanitize  the same with AddressSanitizer and UndefinedBehaviorSanitizer
#   mingw64   everything but the Qt window for 64-bit Windows (MinGW-w64), with the tests, which
#             ctest runs under wine64 in the Wine prefix build/mingw64/wine-prefix
#   mingw     the same for 32-bit Windows, compiled only (no tests)
#   fuzz      the libFuzzer targets, built with clang
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kind=${1:-release}
dir="$top/build/$kind"
jobs=${QUILLMARK_JOBS:-$(nproc)}
common=(-G Ninja -S "$top" -B "$dir" -DQUILLMARK_WERROR=ON)
# Windows: no Qt, no Google Benchmark, no liborcus or libxlsxwriter for MinGW. -O2, not -O3: GCC 12 warns falsely
# (-Wrestrict) about string concatenation at -O3 (and -Wmaybe-uninitialized about std::variant
# at -O1).
windows=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DQUILLMARK_GUI=OFF
         -DQUILLMARK_BENCHMARKS=OFF -DQUILLMARK_PACKAGE_FORMATS=OFF)
case "$kind" in
  release)  cmake "${common[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null ;;
  sanitize) cmake "${common[@]}" -DCMAKE_BUILD_TYPE=Debug -DQUILLMARK_SANITIZE=ON -DQUILLMARK_BENCHMARKS=OFF >/dev/null ;;
  mingw64)  cmake "${common[@]}" "${windows[@]}" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-x86_64.cmake" >/dev/null ;;
  mingw)    cmake "${common[@]}" "${windows[@]}" -DQUILLMARK_TESTS=OFF \
              -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" >/dev/null ;;
  fuzz)     cmake "${common[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
              -DQUILLMARK_FUZZ=ON -DQUILLMARK_TESTS=OFF -DQUILLMARK_BENCHMARKS=OFF -DQUILLMARK_GUI=OFF >/dev/null ;;
  *) echo "build.sh: unknown build kind '$kind'" >&2; exit 2 ;;
esac
if [[ "$kind" == fuzz ]]; then
  # Only the fuzz targets and what they link: the rest of the tree is built and tested elsewhere.
  mapfile -t targets < <(ninja -C "$dir" -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): phony$/\1/p')
  cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
else
  cmake --build "$dir" -j "$jobs"
fi
