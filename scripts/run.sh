#!/usr/bin/env bash
# run.sh [ARGS...]: installs what is missing, builds build/release, prepares the prefix (the
# substitute server registered as "Excel.Application", the folder standing for c:\Donnees) and
# starts TestQuillmark with ARGS ("--now" or "-n" runs every test as soon as the window shows).
# The prefix is $QUILLMARK_PREFIX, by default ~/.quillmark.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/bootstrap.sh"
"$top/scripts/build.sh" release >&2

build="$top/build/release"
# Where the build puts it, else wherever it is in the tree.
find_built() {
  local found="$build/$2/$1"
  [[ -f "$found" ]] || found=$(find "$build" -name "$1" -type f -print -quit)
  if [[ -z "$found" ]]; then
    echo "run.sh: $1 was not built in $build" >&2
    exit 1
  fi
  printf '%s\n' "$found"
}
server=$(find_built libWorkbookServer.so Server)
regsvr=$(find_built quillmark-regsvr Platform/Ole/regsvr)
program="$build/Source/TestQuillmark/TestQuillmark"
[[ -x "$program" ]] || { echo "run.sh: $program was not built" >&2; exit 1; }

prefix=${QUILLMARK_PREFIX:-$HOME/.quillmark}
export QUILLMARK_PREFIX="$prefix"
"$regsvr" "$server" >&2
# The program never creates this folder itself; a user's machine has it.
mkdir -p "$prefix/drive_c/Donnees"

exec "$program" "$@"
