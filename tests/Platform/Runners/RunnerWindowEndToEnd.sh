#!/usr/bin/env bash
# The real program in a real X window (Xvfb), driven by keys as a user would:
#  1. without a display: one line on standard error and a non-zero exit;
#  2. "--now" with the workbook's folder in place: the run passes, the window closes through its
#     close box, the program ends cleanly and Diagnostics.txt holds the invoke lines;
#  3. "--now" with no Donnees folder in the prefix: five SetUp errors, the first selected; its row
#     copied with Ctrl+Shift+C is what the console runner reports for it; Home, then F8 through
#     the five errors, each copied and compared; a screenshot with the details pane on the
#     first error; Ctrl+C on the tree ends the program with exit 0 and the same
#     Diagnostics.txt as the console runner's run of the same tests;
#  4. SIGTERM while the window is up: exit 143, Diagnostics.txt saved.
#
#   RunnerWindowEndToEnd.sh PROGRAM CONSOLE REGSVR SERVER_MODULE XTOOL WORKDIR [SCREENSHOT_COPY]
set -euo pipefail
program=$1 console=$2 regsvr=$3 module=$4 xtool=$5 work=$6 copy_to=${7:-}
expected_title="Test Runner — Quillmark Test Program"
title_part="Test Runner"

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
# The runner keeps its settings between sessions: these runs start from none.
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset VISUAL EDITOR

# The window program loads system libraries that leak at exit (listed in tests/lsan.supp); run
# from ctest directly, without scripts/test.sh, it gets the same suppressions.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/../../lsan.supp:print_suppressions=0}"

# Under AddressSanitizer: libxkbcommon-x11 hands strndup buffers that are not NUL-terminated,
# which strict string checks misreport as overflows; the X clients below run without them.
if [[ -n ${ASAN_OPTIONS:-} ]]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi

new_prefix() {  # new_prefix NAME [with-donnees]: a registered prefix, exported
  export QUILLMARK_PREFIX="$work/$1/prefix"
  mkdir -p "$QUILLMARK_PREFIX/drive_c" "$work/$1/run"
  [[ ${2:-} == with-donnees ]] && mkdir -p "$QUILLMARK_PREFIX/drive_c/Donnees"
  "$regsvr" "$module" >/dev/null
}

# 1. Without a display: one line on standard error and a non-zero exit, no abort.
new_prefix nodisplay with-donnees
set +e
(cd "$work/nodisplay/run" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --now \
   >"$work/nodisplay.out" 2>"$work/nodisplay.err")
status=$?
set -e
[[ $status -ne 0 && $status -lt 128 ]] || fail "without a display the exit status was $status"
[[ $(wc -l <"$work/nodisplay.err") -eq 1 ]] || fail "expected one line: $(cat "$work/nodisplay.err")"
grep -q "TestQuillmarkConsole" "$work/nodisplay.err" || fail "no way out named: $(cat "$work/nodisplay.err")"
grep -q "xvfb-run" "$work/nodisplay.err" || fail "no way out named: $(cat "$work/nodisplay.err")"

xvfb_pid= program_pid=
cleanup() {
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to the descriptor given. It keeps its default
# of resetting when its last client leaves: the program's own display check must not make Qt
# connect during such a reset. (The X tool connects only while the program is connected.) Each
# scenario gets a server of its own.
start_xvfb() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>>"$work/xvfb.err" &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
  [[ -s $work/display ]] || fail "Xvfb did not start: $(cat "$work/xvfb.err")"
  export DISPLAY=":$(head -n1 "$work/display")"
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
}
stop_xvfb() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
}

start_program() {  # start_program NAME: TestQuillmark --now in that scenario's folder
  (cd "$work/$1/run" && QUILLMARK_DIAGNOSTICS=1 exec "$program" --now) \
    >"$work/$1/program.out" 2>"$work/$1/program.err" &
  program_pid=$!
  for _ in $(seq 300); do "$xtool" find "$title_part" >/dev/null 2>&1 && break; sleep 0.1; done
  title=$("$xtool" find "$title_part") || fail "no runner window appeared: $(cat "$work/$1/program.err")"
  [[ $title == "$expected_title" ]] || fail "window title is \"$title\""
}

wait_program_end() {  # wait_program_end NAME: the program's exit status must be 0
  for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$program_pid" 2>/dev/null && fail "the program did not end"
  set +e
  wait "$program_pid"
  status=$?
  set -e
  program_pid=
  [[ $status -eq 0 ]] || fail "the program exited with $status: $(cat "$work/$1/program.err")"
}

# 2. A passing run, closed through the close box.
start_xvfb
new_prefix passing with-donnees
start_program passing
# The first test saves the workbook; the run has ended once the program stops using the CPU.
for _ in $(seq 300); do [[ -e $QUILLMARK_PREFIX/drive_c/Donnees/test.xls ]] && break; sleep 0.1; done
[[ -e $QUILLMARK_PREFIX/drive_c/Donnees/test.xls ]] || fail "the run did not save the workbook"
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
"$xtool" grab "$work/passing/screen.png" 2>/dev/null || fail "no screenshot"
[[ -s $work/passing/screen.png ]] || fail "empty screenshot"
# Without a window manager Qt now and then misses a WM_DELETE_WINDOW message, so the request
# is repeated until the program has ended.
for _ in $(seq 40); do
  kill -0 "$program_pid" 2>/dev/null || break
  "$xtool" close "$title_part" >/dev/null 2>&1 || true
  sleep 0.5
done
wait_program_end passing
[[ -s $work/passing/run/Diagnostics.txt ]] || fail "Diagnostics.txt holds no invoke line"
stop_xvfb

# 3. Five SetUp errors: what the console runner reports for the same prefix is what each row
# copies.
new_prefix errors
mkdir -p "$work/errors/console"
set +e
(cd "$work/errors/console" && QUILLMARK_DIAGNOSTICS=1 "$console" --format=xml \
   --output="$work/errors/console.xml" 2>"$work/errors/console.err")
status=$?
set -e
[[ $status -eq 1 ]] || fail "the console run exited with $status: $(cat "$work/errors/console.err")"
python3 - "$work/errors/console.xml" "$work/errors/expected" <<'EOF'
import sys
import xml.etree.ElementTree as tree
report = tree.parse(sys.argv[1]).getroot()
tests = report.findall("./TestListing/TestSuite/Test")
if report.findtext("NumberOfErrors") != "5" or len(tests) != 5:
    sys.exit("the console run did not give five errors")
for index, test in enumerate(tests, 1):
    if test.get("Result") != "Error":
        sys.exit(test.get("Name") + " did not err")
    lines = ["TTestCaseExcel.%s: error" % test.get("Name"),
             "Message: " + test.findtext("ExceptionMessage"),
             "Exception class: " + test.findtext("ExceptionClass")]
    if test.find("SourceUnitName") is not None:
        lines.append("Unit: %s, method: %s, line %s" % (test.findtext("SourceUnitName"),
                     test.findtext("SourceMethodName"), test.findtext("LineNumber")))
    details = test.findall("ExceptionDetail")
    lines += ["Server's description: " + d.text for d in details if d.get("Label") == "server"]
    lines += ["%s: %s" % (d.get("Label").capitalize(), d.text) for d in details if d.get("Label") != "server"]
    if test.find("TearDownNote") is not None:
        lines.append(test.findtext("TearDownNote"))
    with open("%s.%d" % (sys.argv[2], index), "w", encoding="utf-8") as out:
        out.write("\n".join(lines))
EOF
expected() { cat "$work/errors/expected.$1"; }

start_xvfb
start_program errors
copy_row() { "$xtool" key "$title_part" ctrl+shift+c && "$xtool" clipboard; }
# The run has ended once the selected row is the first error: Ctrl+Shift+C copies the selection.
copied=
for _ in $(seq 200); do
  copied=$(copy_row) || fail "no key or clipboard"
  [[ $copied == "$(expected 1)" ]] && break
  sleep 0.3
done
[[ $copied == "$(expected 1)" ]] || fail "the first error is not selected; the row copied: $copied"
sleep 0.3  # the pane has been drawn
"$xtool" grab "$work/errors/runner.png" "$title_part" 2>/dev/null || fail "no screenshot of the window"
[[ -s $work/errors/runner.png ]] || fail "empty screenshot"
if [[ -n $copy_to ]]; then cp "$work/errors/runner.png" "$copy_to"; fi

"$xtool" key "$title_part" Home
copied=$(copy_row)
[[ $copied == "All Tests: 0 passed, 0 failed, 5 in error, 0 not run" ]] || fail "the root copied: $copied"
for index in 1 2 3 4 5 1; do
  "$xtool" key "$title_part" F8
  copied=$(copy_row)
  [[ $copied == "$(expected $index)" ]] || fail "F8 did not reach error $index; copied: $copied"
done

"$xtool" key "$title_part" ctrl+c
wait_program_end errors
[[ -s $XDG_CONFIG_HOME/Quillmark/TestRunner.ini ]] || fail "the window did not keep its settings"
cmp -s "$work/errors/run/Diagnostics.txt" "$work/errors/console/Diagnostics.txt" ||
  fail "the window's Diagnostics.txt differs from the console runner's"
[[ -s $work/errors/run/Diagnostics.txt ]] || fail "Diagnostics.txt holds no invoke line"
stop_xvfb

# 4. SIGTERM while the window is up: the window closes as through its close box, the log is
# saved, and the exit status is 128 + 15.
start_xvfb
new_prefix signalled with-donnees
start_program signalled
for _ in $(seq 300); do [[ -e $QUILLMARK_PREFIX/drive_c/Donnees/test.xls ]] && break; sleep 0.1; done
kill -TERM "$program_pid"
for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program_pid" 2>/dev/null && fail "SIGTERM did not end the program"
set +e
wait "$program_pid"
status=$?
set -e
program_pid=
[[ $status -eq 143 ]] || fail "after SIGTERM the exit status was $status: $(cat "$work/signalled/program.err")"
[[ -s $work/signalled/run/Diagnostics.txt ]] || fail "after SIGTERM Diagnostics.txt holds no invoke line"
echo "runner window end to end: ok ($title), screenshot $work/errors/runner.png"
