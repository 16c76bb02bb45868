#!/usr/bin/env bash
# build.sh KIND: configures and builds one of the project's build trees under build/KIND.
#   release   the program and its tests, warnings as errors
#   sanitize  the same with AddressSanitizer and UndefinedBehaviorSanitizer
#   mingw     the automation client and its platform layers against the real Windows headers
#   fuzz      the libFuzzer targets, built with clang
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kind=${1:-release}
dir="$top/build/$kind"
jobs=${QUILLMARK_JOBS:-$(nproc)}
common=(-G Ninja -S "$top" -B "$dir" -DQUILLMARK_WERROR=ON)
case "$kind" in
  release)  cmake "${common[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null ;;
  sanitize) cmake "${common[@]}" -DCMAKE_BUILD_TYPE=Debug -DQUILLMARK_SANITIZE=ON -DQUILLMARK_BENCHMARKS=OFF >/dev/null ;;
  mingw)    cmake "${common[@]}" -DCMAKE_BUILD_TYPE=Release -DQUILLMARK_CLIENT_ONLY=ON \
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
