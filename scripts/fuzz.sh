#!/usr/bin/env bash
# fuzz.sh SECONDS: builds the libFuzzer targets (scripts/build.sh fuzz) and runs every fuzz_*
# program of build/fuzz for SECONDS each (default 60), in libFuzzer's fork mode with
# QUILLMARK_JOBS (else as many as there are cores) inputs run side by side in child processes, so
# a crash or a hang ends one child and is reported, not the run. Fails on the first crash, leak,
# sanitizer report, input that takes more memory than the limit, or input that runs longer than
# the timeout.
#
# Inputs may be as large as the hostile files that expand (tests/Server/Xls/hostile_xls.py: a
# 1.5 MB file naming one 64 KB string from every cell), so the fuzzer can reach them; the memory
# limit is the reader's budget for such an input (64 MB + 64 x its size) with the sanitizer's
# overhead on top.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
jobs=${QUILLMARK_JOBS:-$(nproc)}
timeout=25 # seconds for one input: far beyond any input's honest cost, under the sanitizers too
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
  echo "== $name for ${seconds}s, $jobs at a time" >&2
  # A target's seeds, if it has any, sit in seeds/ beside its source.
  source_dir=$(dirname "$top/${target#"$top/build/fuzz/"}")
  seeds=()
  [[ -d "$source_dir/seeds" ]] && seeds=("$source_dir/seeds")
  # -artifact_prefix keeps crash inputs out of the source tree; the exit status is libFuzzer's.
  # Fork mode would go on past out-of-memory and timeouts by default: here they fail the run.
  "$target" -fork="$jobs" -ignore_crashes=0 -ignore_ooms=0 -ignore_timeouts=0 -timeout="$timeout" \
    -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb="$rss_limit_mb" \
    -artifact_prefix="$work/$name/" "$work/$name" "${seeds[@]}" >"$work/$name.log" 2>&1 || {
    tail -n 60 "$work/$name.log" >&2
    echo "fuzz.sh: $name failed; its log and the input are in $work/$name*" >&2
    exit 1
  }
  # The parent's last progress line: executions, coverage, corpus, and any out-of-memory, timeout or crash.
  grep ' cov: ' "$work/$name.log" | tail -n 1 >&2 || tail -n 1 "$work/$name.log" >&2
done
rm -rf "$work"
