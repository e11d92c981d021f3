#!/bin/sh
# Runs a Windows program under wine:
#   wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
#   wine-run.sh --test-run PREFIX PROGRAM [ARGUMENTS...]
# PREFIX is a wine prefix (created on first use). With --test-run it is the
# build tree's, which a series of tests replaces by a prefix of its own
# (ULP_WINE_PREFIX, set by wine-server.sh run). Debug output off but for the
# loader's own errors (a program whose libraries cannot be loaded or started
# ends with the status of that failure, and says nothing otherwise); no wine
# dialogs for the components this program never needs.
#
# With --test-run PROGRAM is a test program, which creates the file that
# ULP_TEST_STARTED names before its main (tests/windows/support/started.cpp).
# A run that fails without it never reached the program: wine failed to start
# it (rarely, on a loaded machine, with no word and a status of 1). Such a
# program is started again, up to twice, and each such start is said on the
# standard error and appended to the file ULP_WINE_START_LOG names, if any
# (wine-server.sh run shows that log at the end of the series).
test_run=
if [ "$1" = --test-run ]; then
  shift
  test_run=1
  prefix=${ULP_WINE_PREFIX:-$1}
else
  prefix=$1
fi
shift
WINEPREFIX=$prefix
WINEDEBUG=-all,err+module
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
found=
for loader in "${ULP_WINE:-}" /usr/lib/wine/wine64 /usr/lib/wine/wine "$(command -v wine64 2>/dev/null)" "$(command -v wine 2>/dev/null)"; do
  if [ -n "$loader" ] && [ -x "$loader" ]; then found=$loader; break; fi
done
if [ -z "$found" ]; then
  echo "wine-run.sh: no wine loader found (install wine64)" >&2
  exit 127
fi
if [ -z "$test_run" ]; then
  exec "$found" "$@"
fi

# A test program: its sign of start is a file in a folder of this run's own,
# named to the program by its Windows name (wine's drive Z: is the root).
marks=$(mktemp -d "${TMPDIR:-/tmp}/ulp-test-start.XXXXXX")
mark=$marks/started
ULP_TEST_STARTED="Z:$(printf '%s' "$mark" | tr / '\\')"
export ULP_TEST_STARTED
child=
trap 'rm -rf "$marks"' EXIT
trap 'if [ -n "$child" ]; then kill -TERM "$child" 2>/dev/null; fi; exit 143' TERM
trap 'if [ -n "$child" ]; then kill -INT "$child" 2>/dev/null; fi; exit 130' INT
# The program runs as a child of this script, which passes on the signals
# that end a test; its standard input is this script's (an asynchronous
# command's would be the null device).
exec 3<&0
tries=0
while :; do
  "$found" "$@" <&3 3<&- &
  child=$!
  status=0
  wait "$child" || status=$?
  child=
  if [ "$status" -eq 0 ] || [ -e "$mark" ] || [ "$tries" -ge 2 ]; then break; fi
  tries=$((tries + 1))
  said="wine-run.sh: wine ended with status $status before $1 started; starting it again ($tries of 2)"
  echo "$said" >&2
  if [ -n "${ULP_WINE_START_LOG:-}" ]; then echo "$said" >>"$ULP_WINE_START_LOG"; fi
done
exit "$status"
