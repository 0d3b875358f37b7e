#!/usr/bin/env bash
# The main job against the simulated PLC, as far as the program does it today.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build
echo "== quillon-cli version"
"$bin/src/cli/quillon-cli" --version
echo
echo "(The read-out against the simulated PLC joins here as soon as it lands.)"
