#!/usr/bin/env bash
# Builds the three programs and their man pages into build/ and makes the Debian package of them:
#   scripts/package-deb.sh [OUT_DIR]     # -> OUT_DIR/quillon_<version>_amd64.deb (default: build/)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build}")
scripts/build.sh quillon quillon-cli quillon-plcsim
# The man pages come with help2man (scripts/install-deps.sh installs it); without it, none.
if grep -q '^QUILLON_HELP2MAN:FILEPATH=/' build/CMakeCache.txt; then cmake --build build -j2 --target man; fi
mkdir -p "$out"
scripts/make-deb.sh build "$out"
