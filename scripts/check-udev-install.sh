#!/usr/bin/env bash
# Checks that "cmake --install" puts the udev rule where udev reads it: BUILD_DIR RULES_DIR.
set -euo pipefail
build=$1 rules=$2
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --component udev >/dev/null
grep -q 'ATTRS{idVendor}=="ffff", ATTRS{idProduct}=="1113", TAG+="uaccess"' "$dest$rules/70-quillon.rules"
