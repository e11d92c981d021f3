#!/bin/sh
# The runner of the test programs under wine (cmake/wine-run.sh --test-run):
# a program that wine failed to start is started again, up to twice, and said
# so; a program that started is never started twice, whatever its status.
#   wine_run_test.sh RUNNER PREFIX PROGRAM
# PROGRAM is the Windows platform test, whose child mode
# "--close-hand-over ending" ends with status 97. wine's failure to start is
# played by a loader that ends with status 1 for its first N starts (FAILS)
# and runs the real one afterwards.
set -u
runner=$1
prefix=${ULP_WINE_PREFIX:-$2}
program=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/wine-run-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

real=
for loader in /usr/lib/wine/wine64 /usr/lib/wine/wine "$(command -v wine64 2>/dev/null)" "$(command -v wine 2>/dev/null)"; do
  if [ -n "$loader" ] && [ -x "$loader" ]; then real=$loader; break; fi
done
cat >"$scratch/loader" <<END
#!/bin/sh
count=\$(cat "$scratch/starts" 2>/dev/null || echo 0)
echo \$((count + 1)) >"$scratch/starts"
if [ "\$count" -lt "\$FAILS" ]; then exit 1; fi
exec "$real" "\$@"
END
chmod +x "$scratch/loader"

# check NAME FAILS EXPECTED_STATUS EXPECTED_STARTS EXPECTED_SAID ARGUMENTS...
check() {
  name=$1 fails=$2 want_status=$3 want_starts=$4 want_said=$5
  shift 5
  rm -f "$scratch/starts" "$scratch/log"
  status=0
  FAILS=$fails ULP_WINE=$scratch/loader ULP_WINE_START_LOG=$scratch/log \
    "$runner" --test-run "$prefix" "$program" "$@" </dev/null >"$scratch/out" 2>"$scratch/err" || status=$?
  starts=$(cat "$scratch/starts" 2>/dev/null || echo 0)
  said=$(grep -c "^wine-run.sh: wine ended with status 1 before .* started; starting it again" "$scratch/err")
  logged=$(grep -c . "$scratch/log" 2>/dev/null || echo 0)
  if [ "$status" -ne "$want_status" ] || [ "$starts" -ne "$want_starts" ] || [ "$said" -ne "$want_said" ] ||
     [ "$logged" -ne "$want_said" ]; then
    echo "FAILED: $name: status $status (want $want_status), starts $starts (want $want_starts)," \
         "said $said and logged $logged (want $want_said)"
    sed 's/^/  stderr: /' "$scratch/err"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

check "started at once"                 0 0  1 0 --gtest_filter=ConsoleEvents.AShutDownIsPassedOn
check "failed to start once"            1 0  2 1 --gtest_filter=ConsoleEvents.AShutDownIsPassedOn
check "a failing program runs once"     0 97 1 0 --close-hand-over ending
check "failed to start every time"      5 1  3 2 --gtest_filter=ConsoleEvents.AShutDownIsPassedOn
exit $((failures != 0))
