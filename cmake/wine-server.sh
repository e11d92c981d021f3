#!/bin/sh
# Keeps one wine server running for a series of Windows runs (a run then takes
# well under a second instead of several), and stops it afterwards.
#   wine-server.sh start PREFIX   create the prefix if needed, start the server
#   wine-server.sh stop PREFIX    stop the server of that prefix
set -e
action=$1
prefix=$2
WINEPREFIX=$prefix
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
server=
for candidate in "${ULP_WINESERVER:-}" /usr/lib/wine/wineserver /usr/lib/wine/wineserver64 "$(command -v wineserver 2>/dev/null)"; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then server=$candidate; break; fi
done
if [ -z "$server" ]; then
  echo "wine-server.sh: no wineserver found (install wine64)" >&2
  exit 127
fi
case $action in
  start)
    mkdir -p "$prefix"
    "$server" -p 2>/dev/null || true  # already running: keep it
    # Creates the prefix on first use (some seconds), then does nothing.
    "$(dirname "$0")/wine-run.sh" "$prefix" wineboot -i >/dev/null 2>&1
    ;;
  stop)
    "$server" -k 2>/dev/null || true
    ;;
  *)
    echo "usage: wine-server.sh start|stop PREFIX" >&2
    exit 2
    ;;
esac
