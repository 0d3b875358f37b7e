#!/usr/bin/env bash
# Cross-builds the device layer for Windows (mingw-w64) into build-win/: quillon-ddesrv.exe and
# quillon-wintests.exe. A second run only rebuilds what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build-win/build.ninja ]; then
  cmake -S win -B build-win -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" >/dev/null
fi
cmake --build build-win -j2
