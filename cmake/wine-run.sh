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
if [ "$1" = --test-run ]; then
  shift
  prefix=${ULP_WINE_PREFIX:-$1}
else
  prefix=$1
fi
shift
WINEPREFIX=$prefix
WINEDEBUG=-all,err+module
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
for loader in "${ULP_WINE:-}" /usr/lib/wine/wine64 /usr/lib/wine/wine "$(command -v wine64 2>/dev/null)" "$(command -v wine 2>/dev/null)"; do
  if [ -n "$loader" ] && [ -x "$loader" ]; then
    exec "$loader" "$@"
  fi
done
echo "wine-run.sh: no wine loader found (install wine64)" >&2
exit 127
