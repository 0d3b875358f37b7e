#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test and the crash-point enumeration; then the
# Windows build of the device layer under wine (QUILLON_WINDOWS=0 skips it).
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
if [ "${QUILLON_WINDOWS:-1}" != 0 ]; then
  scripts/build-windows.sh
  scripts/test-windows.sh build-win build
fi
