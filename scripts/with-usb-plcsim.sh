#!/usr/bin/env bash
# Runs a command against the simulated PLC presented as USB HID device(s):
#
#   scripts/with-usb-plcsim.sh [SIMULATOR OPTIONS --] COMMAND [ARGS...]
#
# starts "quillon-plcsim --usb SIMULATOR OPTIONS" (e.g. --usb-devices 2 --family A --preset demo),
# runs COMMAND with umockdev's preload library and the simulator's test bed in its environment,
# stops the simulator and exits with the command's exit code. Example:
#
#   scripts/with-usb-plcsim.sh build/src/cli/quillon-cli mem read 0x30000000 16 --usb
#
# QUILLON_PLCSIM names the simulator (default: build/sim/quillon-plcsim beside this script).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
sim="${QUILLON_PLCSIM:-$here/build/sim/quillon-plcsim}"

simargs=()
separated=0
for a in "$@"; do [ "$a" = -- ] && separated=1; done
if [ $separated -eq 1 ]; then
  while [ "$1" != "--" ]; do simargs+=("$1"); shift; done
  shift
fi
[ $# -gt 0 ] || { echo "usage: $0 [SIMULATOR OPTIONS --] COMMAND [ARGS...]" >&2; exit 2; }

preload=$(ldconfig -p | sed -n 's/.*libumockdev-preload\.so\.0 .*=> //p' | sed -n 1p)
[ -n "$preload" ] || { echo "umockdev's preload library is missing (Debian package: libumockdev0)" >&2; exit 1; }

log=$(mktemp)
"$sim" --usb "${simargs[@]}" >"$log" 2>&1 &
simpid=$!
cleanup() {
  kill "$simpid" 2>/dev/null || true
  wait "$simpid" 2>/dev/null || true
  rm -f "$log"
}
trap cleanup EXIT
for _ in $(seq 100); do grep -q ready "$log" && break; kill -0 "$simpid" 2>/dev/null || break; sleep 0.1; done
dir=$(sed -n 's/^UMOCKDEV_DIR=//p' "$log")
[ -n "$dir" ] && grep -q ready "$log" || { echo "the simulated PLC did not start:" >&2; cat "$log" >&2; exit 1; }

set +e
UMOCKDEV_DIR="$dir" LD_PRELOAD="$preload${LD_PRELOAD:+:$LD_PRELOAD}" "$@"
rc=$?
set -e
exit $rc
