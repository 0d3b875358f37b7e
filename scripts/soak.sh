#!/usr/bin/env bash
# Kills read-outs at random moments and checks that no record is lost or repeated:
#   scripts/soak.sh [KILLS, default 200] [SECONDS, at most, default 600]
# The simulated PLC records ten rows a second (clock at 9000x, a record every 15 simulated minutes);
# each round starts `quillon-cli readout`, kills it with SIGKILL after 0-120 ms, and runs one
# normal read-out. At the end the CSV must hold every record the PLC wrote, once each, in order,
# and no round may have left a .new file behind as the data or a backup that does not read.
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-200}
limit=${2:-600}
[ -x build/src/cli/quillon-cli ] || scripts/build.sh >/dev/null
cli=$PWD/build/src/cli/quillon-cli
sim=$PWD/build/sim/quillon-plcsim
work=$(mktemp -d)
export XDG_CONFIG_HOME="$work/config"
"$sim" --port 0 --clock-start "2026-01-01 00:00:00" --clock-rate 9000 >"$work/plcsim.log" 2>&1 &
simpid=$!
trap 'kill $simpid 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do grep -q ready "$work/plcsim.log" && break; sleep 0.1; done
port=$(sed -n 's/^ready on \([0-9]*\).*/\1/p' "$work/plcsim.log")
[ -n "$port" ] || { echo "the simulated PLC did not start"; cat "$work/plcsim.log"; exit 1; }

"$cli" add-archive "$work/s.arcm" --meters examples/meters.mmbc --values all --records 500 --period 900 \
  --start "2026-01-01 00:00:00" --csv "$work/a.csv" >/dev/null 2>&1
"$cli" upload "$work/s.arcm" --tcp "127.0.0.1:$port" >/dev/null
printf '[TZ8-MBUS]\n-connection TCP 127.0.0.1:%s 0\n1="%s"\n' "$port" "$work/a.csv" >"$work/r.cfg"

start=$SECONDS
done_kills=0 killed_mid=0 failures=0
while [ $done_kills -lt "$kills" ] && [ $((SECONDS - start)) -lt "$limit" ]; do
  "$cli" readout "$work/r.cfg" >/dev/null 2>&1 &
  pid=$!
  sleep "0.$(printf '%03d' $((RANDOM % 120)))"
  if kill -9 $pid 2>/dev/null; then killed_mid=$((killed_mid + 1)); fi
  wait $pid 2>/dev/null || true
  done_kills=$((done_kills + 1))
  # A normal read-out after every kill; a stale .new file is never taken for data.
  if ! "$cli" readout "$work/r.cfg" >"$work/last.out" 2>"$work/last.err"; then
    failures=$((failures + 1))
    echo "read-out after kill $done_kills failed: $(tr '\n' ' ' <"$work/last.err")"
  fi
  # The backup is an earlier version: its records are the first records of the file.
  if [ -f "$work/a.bak.csv" ] && ! python3 - "$work/a.bak.csv" "$work/a.csv" <<'PY'
import sys
def rows(f): return [l for l in open(f, 'rb') if l[:1].isdigit()]
old, new = rows(sys.argv[1]), rows(sys.argv[2])
sys.exit(0 if new[:len(old)] == old else 1)
PY
  then echo "after kill $done_kills the backup is not an earlier version of the file"; exit 1; fi
done
# Stop the clock's effect: one more read-out after the last record written so far.
"$cli" readout "$work/r.cfg" >/dev/null 2>&1 || true

# Every record once, in order: IDs one apart and times 15 minutes apart from the first record on.
python3 - "$work/a.csv" <<'PY'
import sys, datetime
rows = [l.rstrip('\n').split(',') for l in open(sys.argv[1], encoding='cp1250', errors='replace')]
data = [r for r in rows if r and r[0].isdigit()]
def when(r): return datetime.datetime.strptime(r[1] + ' ' + r[2], '%d.%m.%Y %H:%M:%S')
lost = repeated = disorder = 0
for a, b in zip(data, data[1:]):
    step = (when(b) - when(a)) // datetime.timedelta(minutes=15)
    if step <= 0: repeated += 1
    elif step > 1: lost += step - 1
    if (int(b[0]) - int(a[0])) % 65536 != max(step, 0) % 65536: disorder += 1
print(f"records {len(data)}, lost {lost}, repeated {repeated}, out of sequence {disorder}")
sys.exit(1 if lost or repeated or disorder or len(data) < 2 else 0)
PY
echo "kills $done_kills (of which mid-run $killed_mid), read-outs failed after a kill: $failures"
[ $failures -eq 0 ]
