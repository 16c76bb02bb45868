#!/usr/bin/env bash
# wine-session.sh PREFIX prepare|start|stop: the Wine prefix PREFIX (a folder of the build tree)
# and one Wine session in it for a whole test step.
#   prepare  creates the prefix when it is missing: wineboot -i, a headless setup (the null display
#            driver, so COM's apartment windows need no X server; no crash window) and neither
#            Mono nor Gecko, which nothing here needs; then waits until every Wine process of the
#            creation has ended. One creation, however many callers at once. A failure says
#            which command failed and shows Wine's output.
#   start    prepare, then one Wine server that stays until stop, with Wine's services and the
#            desktop already running: every program of the step finds them ready, so none of
#            them starts, shares or outlives a server, a service or the desktop process.
#   stop     ends the server and every program still running in it, and waits for that.
# wine-run.sh runs the programs; without a session it starts a server of its own.
set -euo pipefail
prefix=$(realpath -m "$1")  # Wine wants an absolute path
action=$2
wine=${QUILLMARK_WINE:-/usr/lib/wine/wine64}
wineserver=${QUILLMARK_WINESERVER:-/usr/lib/wine/wineserver64}
export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
log=$prefix.log

fail() {
  echo "wine-session: $*" >&2
  [[ -s "$log" ]] && sed 's/^/  /' "$log" >&2
  exit 1
}

# Runs one step of the setup with its output in the log; a failure stops with that output.
setup() {  # WHAT COMMAND...
  local what=$1 status=0
  shift
  "$@" </dev/null >>"$log" 2>&1 || status=$?
  [[ $status == 0 ]] || fail "creating the Wine prefix $prefix: $what exited with $status"
}

prepare() {
  [[ -e "$prefix/.quillmark-ready" ]] && return
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
  if [[ ! -e "$prefix/.quillmark-ready" ]]; then
    rm -rf "$prefix"
    : >"$log"
    setup "wineboot -i" "$wine" wineboot -i
    setup "the display driver" "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
    # A program that crashes ends with a backtrace on standard error instead of a crash window.
    setup "the crash dialog" "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
    # The registry is written, and the desktop started during the creation (without a driver)
    # gone, only when the creation's server has ended.
    setup "waiting for the creation's server" "$wineserver" -w
    touch "$prefix/.quillmark-ready"
  fi
  flock -u 9
  exec 9>&-
}

# The pid of the desktop process (explorer.exe /desktop) of this prefix, if it runs.
desktop_process() {
  local pid
  for pid in $(pgrep -f '^C:\\windows\\system32\\explorer\.exe /desktop' || true); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$prefix"; then
      echo "$pid"
      return
    fi
  done
}

start() {
  prepare
  # A server left by an earlier run (wine-run.sh's, or a session never stopped) would end on
  # its own schedule: this session's server is one that stays.
  "$wineserver" -k >/dev/null 2>&1 || true
  "$wineserver" -w
  local status=0
  "$wineserver" -p </dev/null >/dev/null 2>&1 || status=$?
  [[ $status == 0 ]] || fail "the Wine server of $prefix did not start (status $status)"
  # The first program of a session starts Wine's services, which then hold that program's
  # standard output and error: this one has none.
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || fail "no program starts in $prefix"
  # Wine's desktop process closes a second after the last program using the desktop has ended
  # and is started again by the next one, whose standard output and error it then holds (ctest
  # waits that second for every test), and a program may arrive while it closes. A program that
  # stays (an invisible notepad on the null driver) keeps one desktop for the whole session.
  "$wine" notepad </dev/null >/dev/null 2>&1 &
  local waited
  for waited in $(seq 100); do
    [[ -n "$(desktop_process)" ]] && return
    sleep 0.1
  done
  fail "the desktop of $prefix did not start within 10 s"
}

stop() {
  "$wineserver" -k >/dev/null 2>&1 || true
  "$wineserver" -w
}

case "$action" in
  prepare) prepare ;;
  start)   start ;;
  stop)    stop ;;
  *) echo "wine-session.sh: unknown action '$action' (prepare, start or stop)" >&2; exit 2 ;;
esac
