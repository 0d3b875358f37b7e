#!/usr/bin/env bash
# Renders the program's windows into docs/ (the README shows them) and the Windows icon into res/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The archive viewer is shown on the demo's archive (what ./run.sh makes), recorded over two days:
# 1 s = 8 simulated hours.
QUILLON_DEMO_DIR="$out/demo" QUILLON_DEMO_RATE=28800 scripts/demo.sh >/dev/null
QUILLON_DEMO_ARCHIVE="$out/demo/archive1.csv" XDG_CONFIG_HOME="$out/config" QT_QPA_PLATFORM=offscreen \
    build/src/ui/quillon-screenshots "$out"
mkdir -p docs
cp "$out"/*.png docs/
rm -f docs/quillon.png
cp "$out/quillon.ico" res/quillon.ico
ls docs
