#!/usr/bin/env bash
# Runs the Windows build under wine: the unit tests of quillon-wintests.exe, the DDE tests end to
# end (quillon-wintests.exe talks DDEML to quillon-ddesrv.exe, which relays to a simulated PLC —
# the Linux quillon-plcsim — over QRSP/TCP), then quillon-cli.exe end to end against the same
# simulated PLC, over TCP and over DDE (tests/windows/cli-e2e.sh). DDEML needs a display:
# everything runs inside one xvfb-run. The wine prefix lives in the Windows build tree.
#
#   scripts/test-windows.sh WINDOWS_BUILD_DIR NATIVE_BUILD_DIR
#   scripts/test-windows.sh --bench WINDOWS_BUILD_DIR NATIVE_BUILD_DIR   # DDE transactions a second
set -euo pipefail
mode=test
if [ "${1:-}" = --bench ]; then mode=bench; shift; fi
win=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)

export WINEPREFIX="$win/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "creating the wine prefix in $WINEPREFIX"
  timeout 300 xvfb-run -a wine wineboot -i >/dev/null 2>&1
fi

work=$(mktemp -d)
plcsim_pid=""
cleanup() {
  [ -n "$plcsim_pid" ] && kill "$plcsim_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The simulated PLC on a free port; a simulated minute a real second, so that an archive that
# records every minute has new records between two read-outs.
"$native/sim/quillon-plcsim" --port 0 --clock-start "2026-01-01 00:00:00" --clock-rate 60 >"$work/plcsim.out" 2>&1 &
plcsim_pid=$!
for _ in $(seq 100); do
  grep -q "ready on" "$work/plcsim.out" && break
  sleep 0.1
done
port=$(sed -n 's/.*ready on \([0-9][0-9]*\).*/\1/p' "$work/plcsim.out")
[ -n "$port" ] || { echo "quillon-plcsim did not start:"; cat "$work/plcsim.out"; exit 1; }

case $mode in
  bench) run='timeout 300 wine "$win/quillon-ddebench.exe"' ;;
  test) run='timeout 300 wine "$win/quillon-wintests.exe" --gtest_brief=1 &&
             bash "$here/tests/windows/cli-e2e.sh" "$win" "$native" quillon-test' ;;
esac

# Inside one X display: the DDE server, then the tests (or the benchmark) against it.
cat >"$work/inside.sh" <<INSIDE
set -u
win="$win" native="$native" here="$here"
wine "\$win/quillon-ddesrv.exe" --service quillon-test --tcp 127.0.0.1:$port >"$work/ddesrv.out" 2>&1 &
srv=\$!
for _ in \$(seq 300); do
  grep -q ready "$work/ddesrv.out" && break
  kill -0 \$srv 2>/dev/null || break
  sleep 0.1
done
if ! grep -q ready "$work/ddesrv.out"; then
  echo "quillon-ddesrv.exe did not start:"; cat "$work/ddesrv.out"; kill \$srv 2>/dev/null; exit 1
fi
export QUILLON_DDE_SERVICE=quillon-test QUILLON_PLC_PORT=$port QUILLON_E2E_VERBOSE=${QUILLON_E2E_VERBOSE:-}
$run
rc=\$?
kill \$srv 2>/dev/null
wait \$srv 2>/dev/null
exit \$rc
INSIDE
timeout 900 xvfb-run -a bash "$work/inside.sh"
