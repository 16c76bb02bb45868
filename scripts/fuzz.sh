#!/usr/bin/env bash
# fuzz.sh SECONDS: builds the libFuzzer targets (scripts/build.sh fuzz) and runs every fuzz_*
# program of build/fuzz for SECONDS each (default 20). Fails on the first crash, leak,
# sanitizer report, or input that takes more memory than the limit.
#
# Inputs may be as large as the hostile files that expand (tests/Server/Xls/hostile_xls.py: a
# 1.5 MB file naming one 64 KB string from every cell), so the fuzzer can reach them; the memory
# limit is the reader's budget for such an input (64 MB + 64 x its size) with the sanitizer's
# overhead on top.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-20}
max_len=2097152
rss_limit_mb=2048
"$top/scripts/build.sh" fuzz
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Leaks inside libraries the targets load, not in the project's code.
export LSAN_OPTIONS="suppressions=$top/fuzz/Server/Model/lsan.supp:print_suppressions=0"
mapfile -t targets < <(find "$top/build/fuzz" -type f -name 'fuzz_*' -perm -u+x | sort)
if [[ ${#targets[@]} -eq 0 ]]; then
  echo "fuzz.sh: no fuzz_* programs in build/fuzz" >&2
  exit 1
fi
work=$(mktemp -d)
for target in "${targets[@]}"; do
  name=$(basename "$target")
  mkdir -p "$work/$name"
  echo "== $name for ${seconds}s" >&2
  # A target's seeds, if it has any, sit in seeds/ beside its source.
  source_dir=$(dirname "$top/${target#"$top/build/fuzz/"}")
  seeds=()
  [[ -d "$source_dir/seeds" ]] && seeds=("$source_dir/seeds")
  # -artifact_prefix keeps crash inputs out of the source tree; the exit status is libFuzzer's.
  "$target" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb="$rss_limit_mb" \
    -artifact_prefix="$work/$name/" "$work/$name" "${seeds[@]}" >"$work/$name.log" 2>&1 || {
    tail -n 60 "$work/$name.log" >&2
    echo "fuzz.sh: $name failed; its log and the input are in $work/$name*" >&2
    exit 1
  }
  tail -n 1 "$work/$name.log" >&2
done
rm -rf "$work"
