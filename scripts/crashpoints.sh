#!/usr/bin/env bash
# Stops a read-out at every file-system call that changes something and checks that no record is
# ever lost or repeated, the way storage engines test their commit:
#   scripts/crashpoints.sh [kill|error|both, default both]
# 1. One read-out runs under strace: every call that creates, writes, copies, truncates, flushes,
#    renames, links or removes a file of the archives is a crash point (the N-th call of its kind
#    in its thread).
# 2. kill: for each point, a read-out killed (SIGKILL) exactly there; right after it the CSV's name
#    must name a complete file; then a normal read-out must succeed.
#    error: for each point, a read-out whose calls of that kind fail from there on (ENOSPC for
#    writes and flushes, EIO otherwise: a full disk stays full): it exits 1 with the CSV byte for
#    byte as before, or it succeeds where the call was not needed for the records (a check file
#    that cannot be written is told, and filled in at the next read-out).
# After every normal read-out: the CSV holds every record once, in ID order with growing times; its
# backup is an earlier version of it; the check file has one status row per CSV data row.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-both}
command -v strace >/dev/null || { echo "strace is missing (scripts/install-deps.sh installs it)"; exit 1; }
[ -x build/src/cli/quillon-cli ] && [ -x build/sim/quillon-plcsim ] || scripts/build.sh quillon-cli quillon-plcsim >/dev/null
cli=$PWD/build/src/cli/quillon-cli
sim=$PWD/build/sim/quillon-plcsim
work=$(mktemp -d)
export XDG_CONFIG_HOME="$work/config"
simpid=
trap 'kill $simpid 2>/dev/null && wait $simpid 2>/dev/null; rm -rf "$work"' EXIT

# The PLC records about ten rows a second in each of two archives (clock at 9000x, a record every
# 15 simulated minutes), so every read-out has new records to write.
"$sim" --port 0 --clock-rate 9000 --clock-start "2026-01-01 00:00:00" >"$work/plcsim.log" 2>&1 &
simpid=$!
for _ in $(seq 50); do grep -qs ready "$work/plcsim.log" && break; sleep 0.1; done
port=$(sed -n 's/^ready on \([0-9]*\).*/\1/p' "$work/plcsim.log")
[ -n "$port" ] || { echo "the simulated PLC did not start"; cat "$work/plcsim.log"; exit 1; }
mkdir -p "$work/data"
for a in a b; do
  "$cli" add-archive "$work/s.arcm" --meters examples/meters.mmbc --values all --records 400 --period 900 \
    --start "2026-01-01 00:00:00" --csv "$work/data/$a.csv" >/dev/null 2>&1
done
"$cli" upload "$work/s.arcm" --tcp "127.0.0.1:$port" >"$work/upload.out" 2>&1 || { cat "$work/upload.out"; exit 1; }
printf '[TZ8-MBUS]\n-connection TCP 127.0.0.1:%s 0\n1="%s"\n2="%s"\n' "$port" "$work/data/a.csv" "$work/data/b.csv" \
  >"$work/r.cfg"
"$cli" readout "$work/r.cfg" >/dev/null 2>&1 || { echo "the first read-out failed"; exit 1; }
sleep 0.3

# 1. The crash points: "SYSCALL N" for the N-th call of SYSCALL in its thread that changes a file
#    in the archives' folder.
syscalls=openat,write,pwrite64,writev,copy_file_range,ftruncate,fsync,fdatasync,rename,renameat,renameat2,link,linkat,unlink,unlinkat,fchmod,fchown
strace -f -qq -y -e trace="$syscalls" -o "$work/trace" "$cli" readout "$work/r.cfg" >/dev/null 2>&1 ||
  { echo "the traced read-out failed"; exit 1; }
python3 - "$work/trace" "$work/data" >"$work/points" <<'PY'
import re, sys, collections
trace, folder = sys.argv[1], sys.argv[2]
count = collections.Counter()
points = []
for line in open(trace):
    m = re.match(r'(\d+)\s+(\w+)\((.*)', line)
    if not m: continue
    tid, name, args = m.groups()
    count[(tid, name)] += 1
    if folder not in args: continue
    if name == 'openat' and not re.search(r'O_WRONLY|O_RDWR|O_CREAT|O_TRUNC', args): continue
    points.append(f"{name} {count[(tid, name)]}")
seen = set()
for p in points:
    if p not in seen:
        seen.add(p)
        print(p)
PY
total=$(wc -l <"$work/points")
[ -z "${CRASHPOINTS_LIST:-}" ] || cp "$work/points" "$CRASHPOINTS_LIST"
[ "$total" -gt 10 ] || { echo "too few crash points found ($total):"; cat "$work/points"; exit 1; }

# The invariants that must hold after a normal read-out.
check_files() {
  python3 - "$work/data" "$1" <<'PY'
import sys, os, datetime
folder, when = sys.argv[1], sys.argv[2]
def rows(path):
    return [l for l in open(path, 'rb').read().split(b'\n') if l[:1].isdigit()]
def key(r):
    c = r.split(b',')
    return int(c[0]), datetime.datetime.strptime((c[1] + b' ' + c[2]).decode(), '%d.%m.%Y %H:%M:%S')
bad = []
for a in ('a', 'b'):
    csv = os.path.join(folder, a + '.csv')
    data = rows(csv)
    keys = [key(r) for r in data]
    for (i1, t1), (i2, t2) in zip(keys, keys[1:]):
        if (i2 - i1) % 65536 != 1: bad.append(f"{a}.csv: ID {i1} is followed by {i2}")
        if t2 <= t1: bad.append(f"{a}.csv: time {t1} is followed by {t2}")
    backup = os.path.join(folder, a + '.bak.csv')
    if os.path.exists(backup) and rows(backup) != data[:len(rows(backup))]:
        bad.append(f"{a}.bak.csv is not an earlier version of {a}.csv")
    check = os.path.join(folder, a + '.eck.csv')
    status = [l for l in open(check, 'rb').read().split(b'\n') if l and l[:1] != b'[']
    if len(status) != len(data):
        bad.append(f"{a}.eck.csv has {len(status)} status rows for {len(data)} data rows")
for b in bad[:5]: print(f"after {when}: {b}")
sys.exit(1 if bad else 0)
PY
}

failures=0 kills=0 errors=0 accepted=0 refused=0
normal_readout() {
  if ! "$cli" readout "$work/r.cfg" >"$work/normal.out" 2>"$work/normal.err"; then
    echo "the read-out after $1 failed: $(tr '\n' ' ' <"$work/normal.err")"
    failures=$((failures + 1))
  fi
  check_files "$1" || failures=$((failures + 1))
}

while read -r call n; do
  if [ "$mode" != error ]; then
    sleep 0.2  # new records
    # (in a shell of its own, which alone hears of the kill)
    sh -c 'strace -f -qq -o /dev/null -e trace="$1" -e inject="$1:signal=KILL:when=$2" "$3" readout "$4"' \
      sh "$call" "$n" "$cli" "$work/r.cfg" >/dev/null 2>&1 || true
    kills=$((kills + 1))
    for a in a b; do
      csv="$work/data/$a.csv"
      if [ ! -f "$csv" ] || [ "$(tail -c1 "$csv" | od -An -c | tr -d ' ')" != '\n' ]; then
        echo "killed at $call $n: $a.csv is missing or incomplete"; failures=$((failures + 1))
      fi
    done
    normal_readout "a kill at $call #$n"
  fi
  if [ "$mode" != kill ]; then
    sleep 0.2
    case $call in write|pwrite64|writev|copy_file_range|fsync|fdatasync|ftruncate) err=ENOSPC ;; *) err=EIO ;; esac
    cp "$work/data/a.csv" "$work/a.before"; cp "$work/data/b.csv" "$work/b.before"
    if strace -f -qq -o /dev/null -e trace="$call" -e inject="$call:error=$err:when=$n+" \
      "$cli" readout "$work/r.cfg" >/dev/null 2>"$work/error.err"; then
      accepted=$((accepted + 1))
      [ -z "${CRASHPOINTS_VERBOSE:-}" ] || echo "$err at $call #$n: the read-out succeeded"
    else
      refused=$((refused + 1))
      [ -z "${CRASHPOINTS_VERBOSE:-}" ] || echo "$err at $call #$n: the read-out failed: $(tr '\n' ' ' <"$work/error.err" | cut -c1-150)"
      for a in a b; do
        # An archive whose run failed keeps its CSV byte for byte; one saved before the failure grew.
        if ! cmp -s "$work/data/$a.csv" "$work/$a.before"; then
          python3 - "$work/$a.before" "$work/data/$a.csv" <<'PY' || { echo "$err at $call #$n changed $a.csv other than by appending"; failures=$((failures + 1)); }
import sys
old, new = (open(f, 'rb').read().split(b'\n') for f in sys.argv[1:])
rows = lambda ls: [l for l in ls if l[:1].isdigit()]
sys.exit(0 if rows(new)[:len(rows(old))] == rows(old) else 1)
PY
        fi
      done
    fi
    errors=$((errors + 1))
    normal_readout "$err at $call #$n"
  fi
done <"$work/points"

records=$(python3 -c "import sys; print(sum(1 for l in open(sys.argv[1], 'rb') if l[:1].isdigit()))" "$work/data/a.csv")
printf '%-34s %s\n' "crash points (file-system calls)" "$total" \
  "read-outs killed at one of them" "$kills" \
  "read-outs failed at one of them" "$errors (run failed: $refused, records stored without the call: $accepted)" \
  "records in a.csv at the end" "$records" \
  "faults found" "$failures"
[ $failures -eq 0 ]
