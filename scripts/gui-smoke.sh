#!/usr/bin/env bash
# The connection settings as a user sets them up: quillon under a bare X server (xvfb-run, no
# window manager), the gear menu's "Nastavení spojení...", TCP chosen, an IP address typed the way
# people type it (with a leading zero that must not survive), saved; then quillon again, the
# dialog reopened and confirmed unchanged. Checks the settings file after each run and keeps
# screenshots of both dialogs in the output folder. Then the value tree's mouse rules on X.
#   scripts/gui-smoke.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-$(mktemp -d)}
mkdir -p "$out"
if [ -z "${QUILLON_SMOKE_INNER:-}" ]; then
  for tool in xvfb-run xdotool import; do
    command -v "$tool" >/dev/null || { echo "gui-smoke: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
  done
  # The whole run is bounded; a window that never shows fails it instead of hanging.
  QUILLON_SMOKE_INNER=1 exec timeout 120 xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$build" "$out"
fi

config="$out/config"
rm -rf "$config"
settings="$config/KORVANEX/ConnectSettings.xml"
app_pid=""
cleanup() { [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true; }
trap cleanup EXIT

start() {
  XDG_CONFIG_HOME="$config" LANG=cs_CZ.UTF-8 "$build/src/ui/quillon" /nonexistent/readout.cfg >>"$out/quillon.log" 2>&1 &
  app_pid=$!
  main=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quillon$' | sed -n 1p)
}
stop() {
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}
# The gear button (top right of the main window), then the menu's first item.
open_connection_dialog() {
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove --window "$main" $((WIDTH - 31)) 30 click 1
  sleep 0.5
  xdotool key Down Return
  dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Spojení na automat s archivy$' | sed -n 1p)
  sleep 0.5
}
fail() { echo "gui-smoke: $*" >&2; exit 1; }

# 1. Type the connection.
start
open_connection_dialog
xdotool mousemove --window "$dialog" 30 35 click 1        # TCP/IP
xdotool mousemove --window "$dialog" 140 63 click 1       # the first field of the IP address
sleep 0.2
xdotool type --delay 80 '192.168.001.10'
xdotool key Tab
xdotool type --delay 80 '10001'
import -window root "$out/typed.png"
xdotool key Return
sleep 1
[ -f "$settings" ] || fail "no settings file after OK"
grep -q '<Type>TCP</Type>' "$settings" || fail "not TCP: $(cat "$settings")"
grep -q '<tcpIP>192.168.1.10</tcpIP>' "$settings" || fail "IP address not stored canonically: $(cat "$settings")"
grep -q '<tcpPort>10001</tcpPort>' "$settings" || fail "port not stored: $(cat "$settings")"
stop

# 2. Start again: the dialog shows what was saved, and OK stores it unchanged (a refused address
# would show a message and leave the file as it was).
cp "$settings" "$out/first.xml"
touch -d '2000-01-01' "$settings"
start
open_connection_dialog
import -window root "$out/reopened.png"
xdotool key Return
sleep 1
[ "$(stat -c %Y "$settings")" -gt 946684800 ] || fail "the reopened dialog did not accept its own values"
cmp -s "$settings" "$out/first.xml" || fail "the settings changed: $(diff "$out/first.xml" "$settings")"
stop

# 3. The value tree's mouse rules on the real X platform: there (not on the offscreen one) a click
# on the branch sign of a disabled item would expand it.
if [ -x "$build/tests/test_ui_AddArchiveWindowsTest" ]; then
  QT_QPA_PLATFORM=xcb "$build/tests/test_ui_AddArchiveWindowsTest" treeMouse >"$out/tree.log" 2>&1 ||
    fail "the tree's mouse rules under X: $(grep -A2 FAIL "$out/tree.log")"
fi
echo "gui-smoke: ok ($out)"
