#!/usr/bin/env bash
# The main job against the simulated PLC: compose two archives from the example meter
# configuration, upload them, let simulated time run, and read the new records out twice.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=build/src/cli/quillon-cli
sim=build/sim/quillon-plcsim
work=${QUILLON_DEMO_DIR:-work/demo}
rm -rf "$work"
mkdir -p "$work"
abs=$(cd "$work" && pwd)
export XDG_CONFIG_HOME="$abs/config"   # keep the demo out of the user's own settings

# 1 real second = 1 simulated hour, unless QUILLON_DEMO_RATE says how many simulated seconds.
rate=${QUILLON_DEMO_RATE:-3600}
hours() { echo "$(( $1 * rate / 3600 ))"; }
"$sim" --port 0 --clock-start "2026-01-01 00:00:00" --clock-rate "$rate" >"$work/plcsim.log" 2>&1 &
simpid=$!
trap 'kill $simpid 2>/dev/null || true' EXIT
for _ in $(seq 50); do grep -q ready "$work/plcsim.log" && break; sleep 0.1; done
port=$(sed -n 's/^ready on \([0-9]*\).*/\1/p' "$work/plcsim.log")
[ -n "$port" ] || { echo "the simulated PLC did not start:"; cat "$work/plcsim.log"; exit 1; }
echo "== simulated PLC on 127.0.0.1:$port (1 s = $(hours 1) simulated hours)"

echo "== add-archive: every value every 15 minutes; water and electricity hourly with 2 extra samples"
"$cli" add-archive "$work/demo.arcm" --meters examples/meters.mmbc --values all --records 500 --period 900 \
    --start "2026-01-01 00:00:00" --csv "$work/archive1.csv" 2>/dev/null
"$cli" add-archive "$work/demo.arcm" --meters examples/meters.mmbc --values 5,6,7,8,9 --records 200 \
    --period 3600 --burst 2x600 --start "2026-01-01 00:00:00" --csv "$work/archive2.csv" 2>/dev/null

echo "== upload"
"$cli" upload "$work/demo.arcm" --tcp "127.0.0.1:$port"

cat >"$work/readout.cfg" <<CFG
[TZ8-MBUS]
-connection TCP 127.0.0.1:$port 0
-tovdev 31
1="$abs/archive1.csv"
2="$abs/archive2.csv"
CFG

sleep 3
echo "== first read-out"
"$cli" readout "$work/readout.cfg"
sleep 2
echo "== second read-out, $(hours 2) simulated hours later"
"$cli" readout "$work/readout.cfg"

echo "== the last rows of $work/archive1.csv"
tail -n 3 "$work/archive1.csv"
echo "== the last rows of $work/archive2.csv"
tail -n 3 "$work/archive2.csv"
echo "== what $work/archive1.csv holds (build/src/ui/quillon --view $work/archive1.csv shows it as a chart)"
"$cli" view "$work/archive1.csv" --summary | sed -n 1,6p
echo "(files in $work; quillon-cli --help lists every command; README 'The GUI' shows the same in windows: build/src/ui/quillon)"
