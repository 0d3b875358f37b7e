#!/usr/bin/env bash
# A fleet on one machine: N simulated PLCs on loopback ports, each with an uploaded archive whose
# ring is full, read out by N quillon-cli processes started at once (what N timer instances firing
# together do). Prints the wall time, the CPU time and the peak memory of the read-outs.
#   bench/fleet.sh [N=50] [BUILD_DIR=build]
set -euo pipefail
n=${1:-50} build=$(realpath "${2:-build}")
src=$(realpath "$(dirname "$0")/..")
cli=$build/src/cli/quillon-cli sim=$build/sim/quillon-plcsim
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
cd "$work"
# One archive of 500 records every 15 minutes, every value of the example meters.
"$cli" add-archive fleet.arcm --meters "$src/examples/meters.mmbc" --values all --records 500 --period 900 \
  --start "2026-01-01 00:00:00" --csv template.csv >/dev/null 2>&1
# 100000 simulated seconds a second: the ring (5.2 simulated days) is full after ~5 s.
for i in $(seq "$n"); do
  "$sim" --port 0 --clock-start "2026-01-01 00:00:00" --clock-rate 100000 >"sim$i.log" 2>&1 &
  pids+=($!)
done
for i in $(seq "$n"); do
  for _ in $(seq 100); do grep -q ready "sim$i.log" && break; sleep 0.1; done
  port=$(sed -n 's/^ready on \([0-9]*\).*/\1/p' "sim$i.log")
  "$cli" upload fleet.arcm --tcp "127.0.0.1:$port" >/dev/null 2>&1
  mkdir "plc$i"
  cp template.csv "plc$i/archive.csv"
  printf '[TZ8-MBUS]\n-connection TCP 127.0.0.1:%s 0\n1="%s/archive.csv"\n' "$port" "$work/plc$i" >"plc$i/readout.cfg"
done
sleep 6
simcpu() {  # CPU seconds of the simulated PLCs so far
  local t=0 p; for p in "${pids[@]}"; do t=$((t + $(awk '{ print $14 + $15 }' "/proc/$p/stat"))); done
  echo "$t / $(getconf CLK_TCK)" | bc -l
}
sim0=$(simcpu)
start=$(date +%s.%N)
for i in $(seq "$n"); do
  /usr/bin/time -f "%e %U %S %M" -o "plc$i/time" "$cli" readout "plc$i/readout.cfg" >/dev/null 2>"plc$i/err" &
done
failed=0
for job in $(jobs -p); do
  case " ${pids[*]} " in *" $job "*) continue ;; esac
  wait "$job" || failed=$((failed + 1))
done
end=$(date +%s.%N)
sim1=$(simcpu)
records=0
for i in $(seq "$n"); do
  records=$((records + $(wc -l <"plc$i/archive.csv") - $(wc -l <template.csv)))
done
awk -v n="$n" -v simcpu="$(echo "$sim1 - $sim0" | bc -l)" -v wall="$(echo "$end - $start" | bc)" -v failed="$failed" -v records="$records" '
  { if ($1 > slowest) slowest = $1; cpu += $2 + $3; if ($4 > rss) rss = $4; sum += $4 }
  END {
    printf "%d read-outs in parallel: wall %.2f s (slowest %.2f s), %d failed, %d records\n", n, wall, slowest, failed, records
    printf "CPU of the read-outs: %.2f s in all, %.3f s each; peak RSS %.1f MiB each, %.0f MiB together\n", cpu, cpu / n, rss / 1024, sum / 1024
    printf "CPU of the %d simulated PLCs meanwhile (serving and recording): %.2f s\n", n, simcpu
  }' plc*/time
[ "$failed" -eq 0 ] || { cat plc*/err | sort | uniq -c | head; exit 1; }
