#!/usr/bin/env bash
# Installs what is missing, builds the programs (not the tests), starts the simulated PLC and runs
# the main job against it.
set -euo pipefail
cd "$(dirname "$0")"
QUILLON_WINDOWS=${QUILLON_WINDOWS:-0} scripts/build.sh quillon-cli quillon-plcsim quillon
exec scripts/demo.sh
