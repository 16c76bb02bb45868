#!/usr/bin/env bash
# wine-run.sh PREFIX PROGRAM [ARGUMENT]...: runs a Windows program under wine64 in the Wine prefix
# PREFIX (a folder of the build tree), creating that prefix first when it is missing. The prefix
# is headless (the null display driver, so COM's apartment windows need no X server; no crash
# window) and has neither Mono nor Gecko, which nothing here needs. Wine's own messages stay off
# unless WINEDEBUG is set. The exit status is the program's.
set -euo pipefail
prefix=$(realpath -m "$1")  # Wine wants an absolute path
shift
wine=${QUILLMARK_WINE:-/usr/lib/wine/wine64}
wineserver=${QUILLMARK_WINESERVER:-/usr/lib/wine/wineserver64}
export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
if [[ ! -e "$prefix/.quillmark-ready" ]]; then
  mkdir -p "$(dirname "$prefix")"
  # One creation, however many tests start at once.
  exec 9>"$prefix.lock"
  flock 9
  if [[ ! -e "$prefix/.quillmark-ready" ]]; then
    rm -rf "$prefix"
    "$wine" wineboot -i >/dev/null 2>&1
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    # A program that crashes ends with a backtrace on standard error instead of a crash window.
    "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    # The desktop process started by wineboot has no driver yet: let it end, so the next one
    # starts with the null driver.
    "$wineserver" -w
    touch "$prefix/.quillmark-ready"
  fi
  flock -u 9
  exec 9>&-
fi
# One Wine server for a whole test run, instead of one started (and waited for) per program; it
# ends half a minute after the last program. The first program of a server's session starts
# Wine's own services, which keep that program's standard error open for as long as they live:
# so a program of ours is never the first. Whoever starts the server starts the services from a
# program with no output, and the others wait for that.
exec 9>"$prefix.lock"
flock 9
if "$wineserver" -p30 </dev/null >/dev/null 2>&1; then
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
fi
flock -u 9
exec 9>&-
exec "$wine" "$@"
