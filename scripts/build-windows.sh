#!/usr/bin/env bash
# Cross-builds everything but the GUI for Windows (mingw-w64) into build-win/: quillon-cli.exe,
# quillon-ddesrv.exe, quillon-wintests.exe and quillon-ddebench.exe. pugixml and hidapi come from
# Debian's source packages, unpacked into build-win/deps (scripts/install-deps.sh adds the deb-src
# entry apt-get source needs). A second run only rebuilds what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
deps=build-win/deps
have() { compgen -G "$deps/$1" >/dev/null; }
if ! have 'pugixml-*/src/pugixml.cpp' || ! have 'hidapi-*/windows/hid.c'; then
  echo "fetching the source packages of pugixml and hidapi"
  rm -rf "$deps"
  mkdir -p "$deps"
  # As root apt-get warns that it cannot drop to its own user for the download.
  if ! (cd "$deps" && apt-get source -qq pugixml hidapi >apt-source.log 2>&1); then
    cat "$deps/apt-source.log" >&2
    exit 1
  fi
fi
if [ ! -f build-win/build.ninja ]; then
  cmake -S win -B build-win -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" >/dev/null
fi
cmake --build build-win -j2
