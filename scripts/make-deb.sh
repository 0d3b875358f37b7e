#!/usr/bin/env bash
# Packs an already built tree into a .deb: BUILD_DIR OUT_DIR. Prints the package's path.
set -euo pipefail
build=$(realpath "$1") out=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
deb=$(find "$work" -maxdepth 1 -name 'quillon_*.deb')
mv "$deb" "$out/"
echo "$out/$(basename "$deb")"
