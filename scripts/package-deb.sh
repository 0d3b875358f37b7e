#!/usr/bin/env bash
# Builds the three programs and their man pages into build/ and makes the Debian package of them:
#   scripts/package-deb.sh [OUT_DIR]     # -> OUT_DIR/quillon_<version>_amd64.deb (default: build/)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build}")
scripts/build.sh quillon quillon-cli quillon-plcsim
mkdir -p "$out"
scripts/make-deb.sh build "$out"
