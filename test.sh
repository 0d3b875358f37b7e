#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test and the crash-point enumeration; then the
# Windows build under wine and its zip (QUILLON_WINDOWS=0 skips them).
set -euo pipefail
cd "$(dirname "$0")"
scripts/build.sh
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 300)
# The connection dialog typed into under a real X server (when Xvfb is there).
if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null; then
  scripts/gui-smoke.sh build
fi
# A read-out killed, and failed, at every file-system call that changes something.
scripts/crashpoints.sh
# The Windows build under wine: its unit tests, DDE and quillon-cli.exe end to end; then its zip.
if [ "${QUILLON_WINDOWS:-1}" != 0 ]; then
  scripts/build-windows.sh
  scripts/test-windows.sh build-win build
  zip=$(scripts/package-windows.sh build-win)
  # The listing is read whole: grep -q stops at its first match, and under pipefail unzip, which
  # writes line by line, would then die of SIGPIPE now and then.
  listing=$(unzip -l "$zip")
  for f in quillon-cli.exe quillon-ddesrv.exe README-Windows.txt licences/pugixml.txt licences/hidapi.txt; do
    grep -qF "/$f" <<<"$listing" || { echo "the Windows zip lacks $f: $zip"; exit 1; }
  done
  echo "Windows zip: $zip"
else
  echo "SKIPPED: the Windows build and its tests under wine (QUILLON_WINDOWS=0)"
fi
