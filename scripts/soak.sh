#!/usr/bin/env bash
# Breaks read-outs in the ways a real installation does and checks that no record is lost or
# repeated:
#   scripts/soak.sh [KILLS, default 200] [SECONDS for them, at most, default 600] [DROPS, default 40]
#                   [FULL, default 10]
# The simulated PLC records ten rows a second (clock at 9000x, a record every 15 simulated minutes).
#  1. KILLS rounds: `quillon-cli readout` killed with SIGKILL after 0-120 ms, then a normal read-out.
#  2. DROPS rounds: the PLC drops the connection at a random frame (the simulator restarted from its
#     saved memory with a "close" fault) during a read-out, then a normal read-out.
#  3. FULL rounds: a full disk (no file may grow beyond the CSV's size): the read-out fails with
#     a message that names the failure and the CSV stays byte for byte as it was.
# After every round the backup must be an earlier version of the file; at the end the CSV must hold
# every record the PLC wrote, once each, in order.
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-200}
limit=${2:-600}
drops=${3:-40}
fulls=${4:-10}
[ -x build/src/cli/quillon-cli ] || scripts/build.sh >/dev/null
cli=$PWD/build/src/cli/quillon-cli
sim=$PWD/build/sim/quillon-plcsim
work=$(mktemp -d)
export XDG_CONFIG_HOME="$work/config"
simpid=
trap 'kill $simpid 2>/dev/null && wait $simpid 2>/dev/null; rm -rf "$work"' EXIT
# Starts the simulated PLC on its memory image (port 0: any free port), with any faults given. Its
# clock runs on from where it stopped: the script keeps the simulated time across restarts.
plc_clock=$(date -u -d "2026-01-01 00:00:00" +%s) started_at=0
start_sim() {
  local port_arg=$1; shift
  rm -f "$work/plcsim.log"
  "$sim" --port "$port_arg" --state "$work/plc.state" --clock-rate 9000 \
    --clock-start "$(date -u -d "@$plc_clock" '+%Y-%m-%d %H:%M:%S')" "$@" >"$work/plcsim.log" 2>&1 &
  simpid=$!
  started_at=$(date +%s.%N)
  for _ in $(seq 50); do grep -qs ready "$work/plcsim.log" && break; sleep 0.1; done
  port=$(sed -n 's/^ready on \([0-9]*\).*/\1/p' "$work/plcsim.log")
  [ -n "$port" ] || { echo "the simulated PLC did not start"; cat "$work/plcsim.log"; exit 1; }
}
stop_sim() {
  kill -TERM $simpid
  wait $simpid || true
  plc_clock=$(python3 -c "print(int($plc_clock + ($(date +%s.%N) - $started_at) * 9000))")
}
start_sim 0

"$cli" add-archive "$work/s.arcm" --meters examples/meters.mmbc --values all --records 500 --period 900 \
  --start "2026-01-01 00:00:00" --csv "$work/a.csv" >/dev/null 2>&1
"$cli" upload "$work/s.arcm" --tcp "127.0.0.1:$port" >/dev/null
printf '[TZ8-MBUS]\n-connection TCP 127.0.0.1:%s 0\n1="%s"\n' "$port" "$work/a.csv" >"$work/r.cfg"

# The backup is an earlier version: its records are the first records of the file.
check_backup() {
  [ -f "$work/a.bak.csv" ] || return 0
  python3 - "$work/a.bak.csv" "$work/a.csv" <<'PY' && return 0
import sys
def rows(f): return [l for l in open(f, 'rb') if l[:1].isdigit()]
old, new = rows(sys.argv[1]), rows(sys.argv[2])
sys.exit(0 if new[:len(old)] == old else 1)
PY
  echo "after $1 the backup is not an earlier version of the file"; exit 1
}

# The normal read-out that follows every break: it must succeed, and leave an earlier backup.
failures=0
normal_readout() {
  if ! "$cli" readout "$work/r.cfg" >"$work/last.out" 2>"$work/last.err"; then
    failures=$((failures + 1))
    echo "read-out after $1 failed: $(tr '\n' ' ' <"$work/last.err")"
  fi
  check_backup "the read-out after $1"
}

start=$SECONDS
done_kills=0 killed_mid=0
while [ $done_kills -lt "$kills" ] && [ $((SECONDS - start)) -lt "$limit" ]; do
  "$cli" readout "$work/r.cfg" >/dev/null 2>&1 &
  pid=$!
  sleep "0.$(printf '%03d' $((RANDOM % 120)))"
  if kill -9 $pid 2>/dev/null; then killed_mid=$((killed_mid + 1)); fi
  wait $pid 2>/dev/null || true
  done_kills=$((done_kills + 1))
  # A normal read-out after every kill; a stale .new file is never taken for data.
  normal_readout "kill $done_kills"
done

# 2. The PLC drops the connection at a random frame of a read-out.
done_drops=0 dropped_runs=0
while [ $done_drops -lt "$drops" ]; do
  stop_sim
  start_sim "$port" --fault "close@$((RANDOM % 24 + 1))"  # a read-out takes about 20-30 frames
  if ! "$cli" readout "$work/r.cfg" >/dev/null 2>"$work/drop.err"; then dropped_runs=$((dropped_runs + 1)); fi
  check_backup "dropped connection $((done_drops + 1))"
  stop_sim
  start_sim "$port"
  normal_readout "dropped connection $((done_drops + 1))"
  done_drops=$((done_drops + 1))
done

# 3. A full disk: the CSV stays as it was and the message names the failure.
done_fulls=0
while [ $done_fulls -lt "$fulls" ]; do
  sleep 0.$((RANDOM % 5 + 1))  # new records
  cp "$work/a.csv" "$work/before.csv"
  # No file may grow beyond the CSV's size (whole KiB below it): writing the new copy fails as on a
  # full disk (EFBIG instead of ENOSPC).
  kib=$(( $(stat -c %s "$work/a.csv") / 1024 ))
  if (trap '' XFSZ; ulimit -f "$kib"; exec "$cli" readout "$work/r.cfg") >/dev/null 2>"$work/full.err"; then
    echo "a read-out onto a full disk reported success"; exit 1
  fi
  grep -q "zůstal beze změny" "$work/full.err" || { echo "a full disk was not named:"; cat "$work/full.err"; exit 1; }
  cmp -s "$work/a.csv" "$work/before.csv" || { echo "a full disk changed the CSV"; exit 1; }
  normal_readout "full disk $((done_fulls + 1))"
  done_fulls=$((done_fulls + 1))
done
# Stop the clock's effect: one more read-out after the last record written so far.
"$cli" readout "$work/r.cfg" >/dev/null 2>&1 || true

# Every record once, in order: the PLC numbers its records one by one (IDs wrap at 65536), and
# their times only grow. While the simulator was off between rounds its clock did not record, so
# some 15-minute steps are longer; those are the PLC's, not lost records.
python3 - "$work/a.csv" <<'PY'
import sys, datetime
rows = [l.rstrip('\n').split(',') for l in open(sys.argv[1], encoding='cp1250', errors='replace')]
data = [r for r in rows if r and r[0].isdigit()]
def when(r): return datetime.datetime.strptime(r[1] + ' ' + r[2], '%d.%m.%Y %H:%M:%S')
lost = repeated = disorder = pauses = 0
for a, b in zip(data, data[1:]):
    step = (int(b[0]) - int(a[0])) % 65536
    if step == 0: repeated += 1
    elif step > 1: lost += step - 1
    if when(b) <= when(a): disorder += 1
    elif when(b) - when(a) > datetime.timedelta(minutes=15): pauses += 1
print(f"records {len(data)}, lost {lost}, repeated {repeated}, out of order {disorder}"
      f" (longer steps in time while the PLC was off: {pauses})")
sys.exit(1 if lost or repeated or disorder or len(data) < 2 else 0)
PY
echo "kills $done_kills (of which mid-run $killed_mid), dropped connections $done_drops (read-outs broken by them:" \
  "$dropped_runs), full disks $done_fulls; normal read-outs failed after any of them: $failures"
[ $failures -eq 0 ]
