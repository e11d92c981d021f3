#!/bin/sh
# One wine server kept running for a series of Windows runs (a run then takes
# well under a second instead of several), owned by the series:
#   wine-server.sh run PREFIX COMMAND [ARGUMENTS...]
#       takes PREFIX for this series alone (a lock beside it; when another
#       series holds it, this one makes a prefix of its own beside it, and
#       removes it afterwards), starts that prefix's server, runs COMMAND with
#       ULP_WINE_PREFIX naming the prefix, and stops the server once COMMAND
#       has ended; exits with COMMAND's status. The test programs that wine
#       failed to start (wine-run.sh --test-run) are listed at the end.
#   wine-server.sh start PREFIX   create the prefix if needed, start its server
#   wine-server.sh stop PREFIX    stop the server of that prefix
# (start and stop own nothing: a server already running is kept, and stop ends
# it whoever else uses it; the tests use run.)
#
# The server is started persistent, and checked. Debian's wine starts a server
# that ends with its last client (wineserver -p0); a wine started while such a
# server is ending fails without a word. A server that some earlier wine
# process left running in the prefix is therefore stopped first, since
# `wineserver -p` keeps a running server as it is.
#
# The prefix is then booted once, as wine boots it: the first program of a
# server starts wine's own initialisation (the prefix created or updated, the
# service manager and the services it starts) and waits for its end, as every
# later program does while it lasts; a program that has run to its end is the
# sign that the prefix is ready. (An explicit `wineboot -i` at this point would
# boot the prefix a second time, and start a second service manager that goes
# on starting its services in the background for seconds after it returned,
# while the tests start.)
set -e
action=$1
prefix=$2
server=
for candidate in "${ULP_WINESERVER:-}" /usr/lib/wine/wineserver /usr/lib/wine/wineserver64 "$(command -v wineserver 2>/dev/null)"; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then server=$candidate; break; fi
done
if [ -z "$server" ]; then
  echo "wine-server.sh: no wineserver found (install wine64)" >&2
  exit 127
fi
here=$(dirname "$0")

# The server of PREFIX, for the commands below.
use_prefix() {
  WINEPREFIX=$1
  WINEDEBUG=-all
  WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
}

# Ends the prefix's server, if one runs, and waits until it has gone.
stop_server() {
  "$server" -k 2>/dev/null || true
  "$server" -w 2>/dev/null || true
}

# A persistent server of our own: `-p` starts one (status 0) only when none
# runs; a second `-p` then finds it running (status 2). The prefix is created
# on first use (some seconds).
start_server() {
  mkdir -p "$WINEPREFIX"
  tries=0
  until "$server" -p 2>/dev/null; do
    tries=$((tries + 1))
    if [ $tries -ge 5 ]; then
      echo "wine-server.sh: cannot start a wine server for $WINEPREFIX" >&2
      return 1
    fi
    stop_server
  done
  status=0
  "$server" -p 2>/dev/null || status=$?
  if [ $status -ne 2 ]; then
    echo "wine-server.sh: the wine server of $WINEPREFIX is not running" >&2
    return 1
  fi
  boot_prefix
}

# The prefix booted (once) and ready: a first program, a command that does
# nothing, has run to its end.
boot_prefix() {
  if ! "$here/wine-run.sh" "$WINEPREFIX" cmd /c exit 0 >/dev/null 2>&1; then
    echo "wine-server.sh: wine cannot run a program in $WINEPREFIX" >&2
    return 1
  fi
}

case $action in
  run)
    shift 2
    # The lock stays with this script: the server and the command get their
    # own copy of none of it (9>&-), so that it ends with the series.
    exec 9>"$prefix.lock"
    own_prefix=
    if ! flock -n 9; then
      own_prefix=$prefix-$$
      prefix=$own_prefix
    fi
    use_prefix "$prefix"
    finish() {
      rm -f "$prefix.starts"
      stop_server 9>&-
      if [ -n "$own_prefix" ]; then rm -rf "$own_prefix"; fi
    }
    trap 'finish; exit 130' INT TERM
    if ! start_server 9>&-; then
      finish
      exit 1
    fi
    # The test programs that wine failed to start, and that were started
    # again (wine-run.sh --test-run), said once more at the end.
    start_log=$prefix.starts
    : >"$start_log"
    status=0
    ULP_WINE_PREFIX=$prefix ULP_WINE_START_LOG=$start_log "$@" 9>&- || status=$?
    if [ -s "$start_log" ]; then
      echo "wine-server.sh: wine failed to start a test program, which was started again:" >&2
      cat "$start_log" >&2
    fi
    finish
    exit $status
    ;;
  start)
    use_prefix "$prefix"
    mkdir -p "$prefix"
    "$server" -p 2>/dev/null || true  # already running: keep it
    boot_prefix
    ;;
  stop)
    use_prefix "$prefix"
    stop_server
    ;;
  *)
    echo "usage: wine-server.sh run PREFIX COMMAND... | start PREFIX | stop PREFIX" >&2
    exit 2
    ;;
esac
