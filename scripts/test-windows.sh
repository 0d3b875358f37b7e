#!/usr/bin/env bash
# Runs the Windows build of the device layer under wine: its unit tests, then the DDE tests end
# to end, where quillon-wintests.exe talks DDEML to quillon-ddesrv.exe, which relays to a
# simulated PLC (the Linux quillon-plcsim) over QRSP/TCP. DDEML needs a display: everything
# runs inside one xvfb-run. The wine prefix lives in the Windows build tree.
#
#   scripts/test-windows.sh WINDOWS_BUILD_DIR NATIVE_BUILD_DIR
set -euo pipefail
win=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)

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

# The simulated PLC on a free port.
"$native/sim/quillon-plcsim" --port 0 >"$work/plcsim.out" 2>&1 &
plcsim_pid=$!
for _ in $(seq 100); do
  grep -q "ready on" "$work/plcsim.out" && break
  sleep 0.1
done
port=$(sed -n 's/.*ready on \([0-9][0-9]*\).*/\1/p' "$work/plcsim.out")
[ -n "$port" ] || { echo "quillon-plcsim did not start:"; cat "$work/plcsim.out"; exit 1; }

# Inside one X display: the DDE server, then the tests against it.
cat >"$work/inside.sh" <<INSIDE
set -u
wine "$win/quillon-ddesrv.exe" --service quillon-test --tcp 127.0.0.1:$port >"$work/ddesrv.out" 2>&1 &
srv=\$!
for _ in \$(seq 300); do
  grep -q ready "$work/ddesrv.out" && break
  kill -0 \$srv 2>/dev/null || break
  sleep 0.1
done
if ! grep -q ready "$work/ddesrv.out"; then
  echo "quillon-ddesrv.exe did not start:"; cat "$work/ddesrv.out"; kill \$srv 2>/dev/null; exit 1
fi
QUILLON_DDE_SERVICE=quillon-test timeout 300 wine "$win/quillon-wintests.exe" --gtest_brief=1
rc=\$?
kill \$srv 2>/dev/null
wait \$srv 2>/dev/null
exit \$rc
INSIDE
timeout 600 xvfb-run -a bash "$work/inside.sh"
