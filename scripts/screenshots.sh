#!/usr/bin/env bash
# Renders the program's windows into docs/ (the README shows them) and the Windows icon into res/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The archive viewer is shown on the demo archive (./run.sh makes it).
[ -f work/demo/archive1.csv ] || scripts/demo.sh >/dev/null
QUILLON_DEMO_ARCHIVE="$PWD/work/demo/archive1.csv" XDG_CONFIG_HOME="$out/config" QT_QPA_PLATFORM=offscreen \
    build/src/ui/quillon-screenshots "$out"
mkdir -p docs
cp "$out"/*.png docs/
rm -f docs/quillon.png
cp "$out/quillon.ico" res/quillon.ico
ls docs
