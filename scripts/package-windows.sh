#!/usr/bin/env bash
# Packs the Windows programs into build-win/quillon-VERSION-windows-x64.zip: quillon-cli.exe,
# quillon-ddesrv.exe (stripped; they are static and need no DLL), the README's "Windows" section
# as README-Windows.txt, and the licence texts of the libraries linked into them, as Debian ships
# them. Run scripts/build-windows.sh first.
#
#   scripts/package-windows.sh [WINDOWS_BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
win=$(cd "${1:-$root/build-win}" && pwd)
version=$(sed -n 's/^set(QUILLON_VERSION \([^)]*\))/\1/p' "$root/cmake/QuillonIdentity.cmake")
name="quillon-$version-windows-x64"
stage="$win/package/$name"
rm -rf "$win/package" "$win/$name.zip"
mkdir -p "$stage/licences"

for exe in quillon-cli.exe quillon-ddesrv.exe; do
  x86_64-w64-mingw32-strip -o "$stage/$exe" "$win/$exe"
done
# Windows editors want CR LF.
awk '/^## /{keep = ($0 == "## Windows")} keep' "$root/README.md" | sed 's/$/\r/' >"$stage/README-Windows.txt"
[ -s "$stage/README-Windows.txt" ] || { echo "README.md has no \"## Windows\" section" >&2; exit 1; }

# What is linked in: pugixml and hidapi (built from their source packages), the header-only
# Boost.Asio, {fmt}, CLI11 and nlohmann-json, and the compiler's runtime (libstdc++, libgcc,
# winpthreads, the mingw-w64 CRT start-up code).
licence() {  # FILE-NAME DEBIAN-PACKAGE
  local src="/usr/share/doc/$2/copyright"
  [ -f "$src" ] || { echo "no licence text: $src (package $2 not installed)" >&2; exit 1; }
  sed 's/$/\r/' "$src" >"$stage/licences/$1.txt"
}
licence pugixml libpugixml-dev
licence hidapi libhidapi-dev
licence boost libboost1.74-dev
licence fmt libfmt-dev
licence cli11 libcli11-dev
licence nlohmann-json nlohmann-json3-dev
licence gcc-runtime gcc-mingw-w64-base
licence mingw-w64 mingw-w64-common

(cd "$win/package" && zip -q -r -X "$win/$name.zip" "$name")
echo "$win/$name.zip"
