#!/usr/bin/env bash
# wine-program-check.sh: the five-test program on the system's own COM against the same program
# on this project's layer. TestQuillmarkConsole runs twice with the diagnostics log active, as
# built for Linux (build/release: a fresh prefix, the server registered by quillmark-regsvr) and
# as built for 64-bit Windows under Wine (build/mingw64: WorkbookServer.dll registered with
# regsvr32, c:\Donnees made in the Wine prefix). Each run's Diagnostics.txt and the saved
# c:\Donnees\test.xls must be the same, byte for byte. Then the leak check on both: the
# demonstration suite (TLeakDemo, which keeps a Range and a Workbook) with the five tests must
# fail the run with the same report on both, each leaked object named by its kind and the call
# that made it (found on Windows among the modules the system's COM loaded). Both builds must
# exist.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
release=$top/build/release
windows=$top/build/mingw64
work=$windows/program-check
rm -rf "$work"
mkdir -p "$work/linux/prefix/drive_c/Donnees" "$work/linux/run" "$work/windows/run"

# Runs the console program in a working folder; a run that does not pass stops the check.
run_program() {  # FOLDER NAME COMMAND...
  local folder=$1 name=$2
  shift 2
  if ! (cd "$folder" && QUILLMARK_DIAGNOSTICS=1 "$@" >"../$name.report" 2>&1); then
    echo "wine-program-check: the $name run in $folder did not pass:" >&2
    cat "$folder/../$name.report" >&2
    exit 1
  fi
  cp "$folder/Diagnostics.txt" "$folder/../$name.Diagnostics.txt"
}

# Runs the leak demonstration in FOLDER/leaks, which must fail the run (status 1); its report
# is kept as FOLDER/leaks.report without the line that names the class registry (the prefix's
# files on Linux, HKEY_CLASSES_ROOT on Windows) and with every duration as "T s".
leak_demo() {  # FOLDER COMMAND...
  local folder=$1 status=0
  shift
  mkdir -p "$folder/leaks"
  (cd "$folder/leaks" && "$@" --suite=TLeakDemo --suite=TTestCaseExcel >out.txt 2>err.txt) || status=$?
  if [[ $status != 1 ]]; then
    echo "wine-program-check: the leak demonstration in $folder ended with $status, not 1:" >&2
    cat "$folder/leaks/out.txt" "$folder/leaks/err.txt" >&2
    exit 1
  fi
  if ! grep -q '^   leaked 1 object: Range from Cells(1, 1), 1 reference' "$folder/leaks/out.txt"; then
    echo "wine-program-check: the leak demonstration in $folder did not name the Range it keeps:" >&2
    cat "$folder/leaks/out.txt" >&2
    exit 1
  fi
  tr -d '\r' <"$folder/leaks/out.txt" | sed -E '1{/^(Prefix|Class registry): /d}; s/\([0-9]+\.[0-9]+ s\)/(T s)/g' \
    >"$folder/leaks.report"
}

# On this system's layer.
export QUILLMARK_PREFIX=$work/linux/prefix
"$release/Platform/Ole/regsvr/quillmark-regsvr" "$release/Server/libWorkbookServer.so" >/dev/null
for run in first second; do
  run_program "$work/linux/run" "$run" "$release/Source/TestQuillmark/TestQuillmarkConsole"
done
cp "$QUILLMARK_PREFIX/drive_c/Donnees/test.xls" "$work/linux/test.xls"
leak_demo "$work/linux" "$release/Source/TestQuillmark/TestQuillmarkConsole"
unset QUILLMARK_PREFIX

# On Windows' COM, under Wine. The registration is taken back afterwards, so the Wine prefix's
# unit tests find the registry as they left it.
wine=(bash "$top/scripts/wine-run.sh" "$windows/wine-prefix")
module="Z:${windows//\//\\}\\Server\\WorkbookServer.dll"
"${wine[@]}" regsvr32 /s "$module"
trap '"${wine[@]}" regsvr32 /u /s "$module" || true' EXIT
donnees=$windows/wine-prefix/drive_c/Donnees
rm -rf "$donnees"
mkdir -p "$donnees"
for run in first second; do
  run_program "$work/windows/run" "$run" "${wine[@]}" "$windows/Source/TestQuillmark/TestQuillmarkConsole.exe"
done
cp "$donnees/test.xls" "$work/windows/test.xls"
leak_demo "$work/windows" "${wine[@]}" "$windows/Source/TestQuillmark/TestQuillmarkConsole.exe"

status=0
for file in first.Diagnostics.txt second.Diagnostics.txt test.xls leaks.report; do
  if cmp -s "$work/linux/$file" "$work/windows/$file"; then
    echo "wine-program-check: $file is the same on Linux and under Wine ($(wc -c <"$work/linux/$file") bytes)"
  else
    echo "wine-program-check: $file differs between Linux and Wine:" >&2
    diff <(od -c "$work/linux/$file") <(od -c "$work/windows/$file") | head -20 >&2 || true
    status=1
  fi
done
exit $status
