#!/usr/bin/env bash
# Installs what is missing, builds, and shows the main job as far as it exists today.
set -euo pipefail
cd "$(dirname "$0")"
scripts/build.sh
exec scripts/demo.sh
