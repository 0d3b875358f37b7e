#!/usr/bin/env bash
# Configures (once) and builds the project into build/. A second run only rebuilds what changed.
#   scripts/build.sh                 # everything, tests included
#   scripts/build.sh TARGET...       # only these targets (and what they need)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j2 "${targets[@]}"
