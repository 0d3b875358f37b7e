#!/usr/bin/env bash
# quillon-cli.exe under wine against the simulated PLC that scripts/test-windows.sh started, over
# TCP and through quillon-ddesrv.exe over DDE, each result held against the Linux quillon-cli on
# the same PLC. Runs inside the xvfb-run of scripts/test-windows.sh, with WINEPREFIX set.
#
#   tests/windows/cli-e2e.sh WINDOWS_BUILD_DIR NATIVE_BUILD_DIR DDE_SERVICE   (QUILLON_PLC_PORT set)
set -uo pipefail
win=$1 native=$2 service=$3
port=${QUILLON_PLC_PORT:?the simulated PLC\'s port}
here=$(cd "$(dirname "$0")/../.." && pwd)
lin="$native/src/cli/quillon-cli"

passed=0 failed=0
check() {  # NAME COMMAND...: one check, its output shown only when it fails
  local name=$1
  shift
  local out
  if out=$("$@" 2>&1); then
    passed=$((passed + 1)); echo "ok      $name"
    [ -z "${QUILLON_E2E_VERBOSE:-}" ] || printf '%s\n' "$out" | sed 's/^/        /' | grep -av '^ *[({]' | tail -6
  else
    failed=$((failed + 1)); echo "FAILED  $name"; printf '%s\n' "$out" | sed 's/^/        /' | head -40
  fi
}
# The Windows CLI where an installation puts it, run as the Task Scheduler line of the README
# runs it; its exit code is the program's.
wcli() { timeout 120 wine 'C:\Program Files\Quillon\quillon-cli.exe' "$@"; }
same_file() { cmp "$1" "$2" || { diff <(cat -A "$1") <(cat -A "$2") | head -20; false; }; }
rows() { grep -a '^[0-9]' "$1"; }           # the data rows of an archive CSV

# The working folder as Windows names it: C:\archivy, on wine's drive C.
drive_c="$WINEPREFIX/drive_c"
work="$drive_c/archivy"
installed="$drive_c/Program Files/Quillon"
rm -rf "$work" "$installed"
mkdir -p "$work/linux" "$installed"
trap 'rm -rf "$work" "$installed"' EXIT
cp "$win/quillon-cli.exe" "$installed/"
W='C:\archivy'

# The same CSV settings for both programs, each in its own data folder (Windows: %APPDATA%,
# as the shell names it; Linux: $XDG_CONFIG_HOME): ";" between cells, a decimal comma.
settings='<?xml version="1.0"?><ArchVRX12><CsvDelim>;</CsvDelim><CsvDecPoint>,</CsvDecPoint></ArchVRX12>'
appdata=$(ls -d "$drive_c"/users/*/AppData/Roaming | grep -v /Public/ | sed -n 1p)
mkdir -p "$appdata/KORVANEX" "$work/linux/xdg/KORVANEX"
printf '%s' "$settings" >"$appdata/KORVANEX/ArchSettings.xml"
printf '%s' "$settings" >"$work/linux/xdg/KORVANEX/ArchSettings.xml"
export XDG_CONFIG_HOME="$work/linux/xdg"

t_mem() {
  wcli mem write 0x30000100 "de ad be ef 01" --tcp "127.0.0.1:$port" >/dev/null || return 1
  local w l
  w=$(wcli mem read 0x30000100 5 --tcp "127.0.0.1:$port" | tr -d '\r') || return 1
  l=$("$lin" mem read 0x30000100 5 --tcp "127.0.0.1:$port") || return 1
  echo "windows: $w"; echo "linux:   $l"
  [ "$w" = "30000100: DE AD BE EF 01" ] || [ "$w" = "30000100: de ad be ef 01" ] || return 1
  [ "$w" = "$l" ]
}
check "mem write and read over TCP" t_mem

# One archive composed by each program from the same meters, a record every simulated minute
# (a real second), uploaded by the Windows CLI. The Windows CSV has a Czech name.
csv_w="$work/měření.csv"
t_add() {
  wcli add-archive "$W\\nastavení.arcm" --meters "$W\\meters.mmbc" --values all --records 500 --period 60 \
       --start "2026-01-01 00:00:00" --csv "$W\\měření.csv" || return 1
  (cd "$work/linux" && "$lin" add-archive nastaveni.arcm --meters "$here/examples/meters.mmbc" --values all \
       --records 500 --period 60 --start "2026-01-01 00:00:00" --csv linux.csv) || return 1
  same_file "$csv_w" "$work/linux/linux.csv" && same_file "$work/nastavení.arcm" "$work/linux/nastaveni.arcm" &&
    grep -aq ';Popis:;' "$csv_w"
}
cp "$here/examples/meters.mmbc" "$work/meters.mmbc"
check "add-archive: the same settings file and CSV header as on Linux (C:\\ paths, ; from %APPDATA%)" t_add
# Without a settings file the CSV delimiter is the list separator of the user's regional settings
# (Control Panel, Region), whatever the environment says.
t_region() {
  local key='HKCU\Control Panel\International' ok=1
  rm "$appdata/KORVANEX/ArchSettings.xml"
  wine reg add "$key" /v sList /d '|' /f >/dev/null 2>&1 || ok=0
  LC_ALL=C wcli add-archive "$W\\region.arcm" --meters "$W\\meters.mmbc" --values 0 --records 10 --period 60 \
       --start "2026-01-01 00:00:00" --csv "$W\\region.csv" >/dev/null || ok=0
  head -1 "$work/region.csv"
  grep -aq '^|Popis:|' "$work/region.csv" || ok=0
  wine reg delete "$key" /v sList /f >/dev/null 2>&1 || ok=0
  printf '%s' "$settings" >"$appdata/KORVANEX/ArchSettings.xml"
  [ $ok -eq 1 ]
}
check "no settings file: the delimiter of the user's regional settings" t_region
check "upload over TCP" wcli upload "$W\\nastavení.arcm" --yes --tcp "127.0.0.1:$port"

# The control file as a Windows editor saves it: Windows-1250, CR LF, a C:\ path to a CSV whose
# name has Czech letters, and a Czech name of its own.
printf '[TZ8-MBUS]\r\n-connection TCP 127.0.0.1:%s 0 ;parametry spojeni\r\n1="%s\\měření.csv"\r\n' "$port" "$W" |
  iconv -f UTF-8 -t CP1250 >"$work/vyčtení.cfg"
printf '[TZ8-MBUS]\n-connection TCP 127.0.0.1:%s 0\n1="linux.csv"\n' "$port" >"$work/linux/readout.cfg"

t_readouts() {
  sleep 3
  wcli readout "$W\\vyčtení.cfg" --retries 2 || return 1
  local first
  first=$(rows "$csv_w" | wc -l)
  sleep 2
  wcli readout "$W\\vyčtení.cfg" || return 1
  local second
  second=$(rows "$csv_w" | wc -l)
  (cd "$work/linux" && "$lin" readout readout.cfg) || return 1
  echo "rows: windows $first, then $second; linux $(rows "$work/linux/linux.csv" | wc -l)"
  [ "$first" -gt 0 ] && [ "$second" -gt "$first" ] || return 1
  # The Linux CLI read later: the Windows rows are the first of its rows, byte for byte.
  cmp <(rows "$csv_w") <(rows "$work/linux/linux.csv" | head -n "$second")
}
check "two read-outs over TCP: rows byte-identical to the Linux CLI's" t_readouts

t_changes() {
  wcli changes "$W\\vyčtení.cfg" --out "$W\\změny.csv" || return 1
  (cd "$work/linux" && "$lin" changes readout.cfg --out zmeny.csv) || return 1
  same_file "$work/změny.csv" "$work/linux/zmeny.csv"
}
check "changes: the same file as the Linux CLI's" t_changes

t_view() {
  local w l
  w=$(wcli view "$W\\měření.csv" --summary | tr -d '\r') || return 1
  l=$("$lin" view "$csv_w" --summary) || return 1
  # The first line names the file as each system does.
  [ "$(sed 1d <<<"$w")" = "$(sed 1d <<<"$l")" ] && grep -q "^soubor.C:.archivy.měření.csv" <<<"$w"
}
check "view --summary: the Linux CLI's summary" t_view

t_exit_codes() {
  local rc
  wcli readout "$W\\vyčtení.cfg" >/dev/null 2>&1; rc=$?
  echo "read-out: $rc"; [ $rc -eq 0 ] || return 1
  printf '[TZ8-MBUS]\r\n-connection TCP 127.0.0.1:1 0\r\n1="%s\\měření.csv"\r\n' "$W" | iconv -t CP1250 >"$work/nikam.cfg"
  local err
  err=$(wcli readout "$W\\nikam.cfg" 2>&1 >/dev/null); rc=$?
  echo "no PLC: $rc: $err"; [ $rc -eq 1 ] || return 1
  # The Czech message arrives as it was written.
  grep -q "archiv 1: chyba\|Chyba\|spojen" <<<"$err" || return 1
  wcli readout >/dev/null 2>&1; rc=$?
  echo "no control file: $rc"; [ $rc -eq 2 ] || return 1
  wcli mem read 0x30000000 --tcp "127.0.0.1:$port" >/dev/null 2>&1; rc=$?
  echo "mem read without COUNT: $rc"; [ $rc -eq 2 ]
}
check "exit codes 0, 1 and 2 as a scheduler sees them" t_exit_codes

# Over DDE: settings uploaded and read out through quillon-ddesrv.exe, named by --dde (a control
# file names only USB or TCP; its station stays).
t_dde() {
  wcli add-archive "$W\\dde.arcm" --meters "$W\\meters.mmbc" --values 0,1,2 --records 100 --period 60 \
       --start "2026-01-01 00:00:00" --csv "$W\\dde.csv" || return 1
  cp "$work/dde.csv" "$work/linux/dde.csv"
  wcli upload "$W\\dde.arcm" --yes --dde "$service" || return 1
  printf '[TZ8-MBUS]\r\n-connection USB\r\n1="%s\\dde.csv"\r\n' "$W" >"$work/dde.cfg"
  printf '[TZ8-MBUS]\n-connection TCP 127.0.0.1:%s 0\n1="dde.csv"\n' "$port" >"$work/linux/dde.cfg"
  sleep 3
  wcli readout "$W\\dde.cfg" --dde "$service" --trace "$W\\dde-trace.txt" || return 1
  (cd "$work/linux" && "$lin" readout dde.cfg) || return 1
  local n
  n=$(rows "$work/dde.csv" | wc -l)
  echo "rows: DDE $n, TCP $(rows "$work/linux/dde.csv" | wc -l); repeated transactions: $(grep -c 'retry' "$work/dde-trace.txt")"
  [ "$n" -gt 0 ] && cmp <(rows "$work/dde.csv") <(rows "$work/linux/dde.csv" | head -n "$n") &&
    grep -q '^> ' "$work/dde-trace.txt"
}
check "upload and read-out over DDE: the rows the Linux CLI reads over TCP" t_dde

# Ctrl+C in the middle of a read-out (wine turns SIGINT into the console's Ctrl+C event): exit
# code 1, the CSV as it was, and the archive resumed — it goes on recording. A PLC of its own
# that answers every frame 150 ms late; the signal comes once eight frames have gone out.
t_ctrl_c() {
  local sim="$work/slowplc.out" simpid slow
  "$native/sim/quillon-plcsim" --port 0 --clock-start "2026-01-01 00:00:00" --clock-rate 120 \
      --fault delay:150 >"$sim" 2>&1 &
  simpid=$!
  for _ in $(seq 100); do grep -q "ready on" "$sim" && break; sleep 0.1; done
  slow=$(sed -n 's/.*ready on \([0-9][0-9]*\).*/\1/p' "$sim")
  [ -n "$slow" ] || { cat "$sim"; kill $simpid; return 1; }
  (cd "$work/linux" && "$lin" add-archive slow.arcm --meters "$here/examples/meters.mmbc" --values all \
      --records 500 --period 60 --start "2026-01-01 00:00:00" --csv slow.csv >/dev/null &&
    "$lin" upload slow.arcm --tcp "127.0.0.1:$slow" >/dev/null) || { kill $simpid; return 1; }
  cp "$work/linux/slow.csv" "$work/slow.csv"
  printf '[TZ8-MBUS]\r\n-connection TCP 127.0.0.1:%s 0\r\n1="%s\\slow.csv"\r\n' "$slow" "$W" >"$work/slow.cfg"
  sleep 3  # a few records to read
  local before err rc
  before=$(cat "$work/slow.csv")
  wcli readout "$W\\slow.cfg" --trace "$W\\slow-trace.txt" 2>"$work/slow.err" &
  local run=$!
  for _ in $(seq 200); do
    [ "$(grep -c '^>' "$work/slow-trace.txt" 2>/dev/null)" -ge 8 ] 2>/dev/null && break
    sleep 0.1
  done
  echo "frames sent before the signal: $(grep -c '^>' "$work/slow-trace.txt")"
  pkill -INT -f 'quillon-cli.exe readout' || { kill $simpid; return 1; }
  wait $run; rc=$?
  err=$(cat "$work/slow.err")
  echo "frames sent in all: $(grep -c '^>' "$work/slow-trace.txt")"
  echo "exit code $rc: $err"
  local ok=1
  [ $rc -eq 1 ] && [ "$(cat "$work/slow.csv")" = "$before" ] && ! grep -q pozastaveno <<<"$err" || ok=0
  # Recording: the next read-outs bring records, and more of them a little later.
  local n1 n2
  (cd "$work/linux" && sed "s/1=.*/1=\"slow.csv\"/" "$work/slow.cfg" | tr -d '\r' >slow.cfg && "$lin" readout slow.cfg >/dev/null &&
    n1=$(rows slow.csv | wc -l) && sleep 2 && "$lin" readout slow.cfg >/dev/null && n2=$(rows slow.csv | wc -l) &&
    echo "rows after the stop: $n1, then $n2" && [ "$n2" -gt "$n1" ]) || ok=0
  kill $simpid
  [ $ok -eq 1 ]
}
check "Ctrl+C stops a read-out: exit code 1, the CSV as it was, the archive recording" t_ctrl_c

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
