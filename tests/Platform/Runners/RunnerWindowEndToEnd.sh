#!/usr/bin/env bash
# Starts the real program with "--now" on a fresh Xvfb display, waits for its run to end, saves
# a screenshot, checks the window's title, closes the window as its close box would and checks
# that the program ended cleanly. Also checks the one-line message where no display exists.
#
#   RunnerWindowEndToEnd.sh PROGRAM REGSVR SERVER_MODULE XTOOL WORKDIR [SCREENSHOT_COPY]
set -euo pipefail
program=$1 regsvr=$2 module=$3 xtool=$4 work=$5 copy_to=${6:-}
expected_title="Test Runner — Quillmark Test Program"

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/prefix/drive_c/Donnees" "$work/run"
export QUILLMARK_PREFIX="$work/prefix"
"$regsvr" "$module" >/dev/null

# Without a display: one line on standard error and a non-zero exit, no abort.
set +e
(cd "$work/run" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --now \
   >"$work/nodisplay.out" 2>"$work/nodisplay.err")
status=$?
set -e
[[ $status -ne 0 && $status -lt 128 ]] || fail "without a display the exit status was $status"
[[ $(wc -l <"$work/nodisplay.err") -eq 1 ]] || fail "expected one line: $(cat "$work/nodisplay.err")"
grep -q "TestQuillmarkConsole" "$work/nodisplay.err" || fail "no way out named: $(cat "$work/nodisplay.err")"
grep -q "xvfb-run" "$work/nodisplay.err" || fail "no way out named: $(cat "$work/nodisplay.err")"
rm -f "$work/run/Diagnostics.txt"

xvfb_pid= program_pid=
cleanup() {
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to the descriptor given. It keeps its default
# of resetting when its last client leaves: the program's own display check must not make Qt
# connect during such a reset. (The X tool connects only while the program is connected.)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || fail "Xvfb did not start: $(cat "$work/xvfb.err")"
export DISPLAY=":$(head -n1 "$work/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
# Under AddressSanitizer: libxkbcommon-x11 hands strndup buffers that are not NUL-terminated,
# which strict string checks misreport as overflows; the X clients below run without them.
if [[ -n ${ASAN_OPTIONS:-} ]]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi

(cd "$work/run" && QUILLMARK_DIAGNOSTICS=1 exec "$program" --now) \
  >"$work/program.out" 2>"$work/program.err" &
program_pid=$!

for _ in $(seq 300); do "$xtool" find "Test Runner" >/dev/null 2>&1 && break; sleep 0.1; done
title=$("$xtool" find "Test Runner") || fail "no runner window appeared: $(cat "$work/program.err")"
[[ $title == "$expected_title" ]] || fail "window title is \"$title\""

# The first test saves the workbook; the run has ended once the program stops using the CPU.
for _ in $(seq 300); do [[ -e $work/prefix/drive_c/Donnees/test.xls ]] && break; sleep 0.1; done
[[ -e $work/prefix/drive_c/Donnees/test.xls ]] || fail "the run did not save the workbook"
cpu_time() { awk '{print $14 + $15}' "/proc/$program_pid/stat"; }
previous=$(cpu_time) quiet=0
for _ in $(seq 600); do
  sleep 0.2
  now=$(cpu_time)
  if [[ $now == "$previous" ]]; then quiet=$((quiet + 1)); else quiet=0; fi
  previous=$now
  [[ $quiet -ge 5 ]] && break
done
[[ $quiet -ge 5 ]] || fail "the program did not become idle"

"$xtool" grab "$work/screen.png" 2>/dev/null || fail "no screenshot"
"$xtool" grab "$work/runner.png" "Test Runner" 2>/dev/null || fail "no screenshot of the window"
[[ -s $work/screen.png && -s $work/runner.png ]] || fail "empty screenshot"
if [[ -n $copy_to ]]; then cp "$work/runner.png" "$copy_to"; fi

# Without a window manager Qt now and then misses a WM_DELETE_WINDOW message, so the request
# is repeated until the program has ended.
for _ in $(seq 40); do
  kill -0 "$program_pid" 2>/dev/null || break
  "$xtool" close "Test Runner" >/dev/null 2>&1 || true
  sleep 0.5
done
kill -0 "$program_pid" 2>/dev/null && fail "the window did not close"
set +e
wait "$program_pid"
status=$?
set -e
program_pid=
[[ $status -eq 0 ]] || fail "the program exited with $status: $(cat "$work/program.err")"
[[ -s $work/run/Diagnostics.txt ]] || fail "Diagnostics.txt holds no invoke line"
echo "runner window end to end: ok ($title), screenshot $work/runner.png"
