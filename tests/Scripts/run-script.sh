#!/usr/bin/env bash
# run-script.sh PREFIX MODULE SCRIPT EXPECTED [SAVED EXPECTED_SAVED]...: runs the automation script
# SCRIPT (.vbs or .js) with Wine's cscript in the Wine prefix PREFIX against the server MODULE,
# registered with regsvr32 for the run and unregistered after it, in an empty c:\Donnees. What
# the script prints must be EXPECTED (line ends aside) and each file SAVED it leaves in
# c:\Donnees must be EXPECTED_SAVED, byte for byte. Wine's cscript answers 0 and says nothing
# when a script fails midway (WINEDEBUG off): the comparison of the whole output, down to the
# script's last line, is what catches that.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
prefix=$(realpath -m "$1")
module=$2
script=$3
expected=$4
shift 4
wine=(bash "$here/../../scripts/wine-run.sh" "$prefix")
windows_path() { local path; path=$(realpath -m "$1"); echo "Z:${path//\//\\}"; }

donnees=$prefix/drive_c/Donnees
rm -rf "$donnees"
mkdir -p "$donnees"
"${wine[@]}" regsvr32 /s "$(windows_path "$module")"
trap '"${wine[@]}" regsvr32 /u /s "$(windows_path "$module")" || true; rm -rf "$donnees"' EXIT

status=0
output=$("${wine[@]}" cscript //nologo "$(windows_path "$script")" </dev/null) || status=$?
if [[ $status != 0 ]]; then
  echo "run-script: cscript ended with $status; it printed:" >&2
  echo "$output" >&2
  exit 1
fi
if ! diff -u "$expected" <(echo "$output" | tr -d '\r'); then
  echo "run-script: $(basename "$script") did not print $(basename "$expected") (above: expected, then printed)" >&2
  exit 1
fi
while (($# >= 2)); do
  if ! cmp "$donnees/$1" "$2"; then
    echo "run-script: c:\\Donnees\\$1 is not $(basename "$2"):" >&2
    od -c "$donnees/$1" 2>/dev/null | head -10 >&2 || true
    exit 1
  fi
  shift 2
done
echo "run-script: $(basename "$script") printed what it should and saved what it should"
