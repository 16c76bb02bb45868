#!/usr/bin/env bash
# wine-run.sh PREFIX PROGRAM [ARGUMENT]...: runs a Windows program under wine64 in the Wine prefix
# PREFIX (a folder of the build tree), creating that prefix first when it is missing
# (wine-session.sh prepare: headless, without Mono or Gecko). Wine's own messages stay off unless
# WINEDEBUG is set. The exit status is the program's.
set -euo pipefail
prefix=$(realpath -m "$1")  # Wine wants an absolute path
shift
wine=${QUILLMARK_WINE:-/usr/lib/wine/wine64}
wineserver=${QUILLMARK_WINESERVER:-/usr/lib/wine/wineserver64}
export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
[[ -e "$prefix/.quillmark-ready" ]] || bash "$(dirname "${BASH_SOURCE[0]}")/wine-session.sh" "$prefix" prepare
# A test step runs its programs in a session (wine-session.sh start), whose server this finds
# running. Without one, a server is started here for the programs that follow, instead of one
# started (and waited for) per program; it ends half a minute after the last program. The first
# program of a server's session starts Wine's own services, which keep that program's standard
# error open for as long as they live: so a program of ours is never the first. Whoever starts
# the server starts the services from a program with no output, and the others wait for that.
exec 9>"$prefix.lock"
flock 9
if "$wineserver" -p30 </dev/null >/dev/null 2>&1; then
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
fi
flock -u 9
exec 9>&-
exec "$wine" "$@"
