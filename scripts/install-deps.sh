#!/usr/bin/env bash
# Installs the Debian packages Quillon builds and tests with. Quiet and quick when all are present.
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config
  libboost-dev libboost-system-dev libboost-date-time-dev
  libpugixml-dev libfmt-dev libcli11-dev libhidapi-dev nlohmann-json3-dev
  umockdev libumockdev-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev libqt6opengl6-dev libgl-dev fonts-dejavu-core
  locales libc-l10n qt6-translations-l10n strace
  bash-completion systemd dpkg-dev lintian help2man man-db time bc
  xvfb xauth xdotool x11-utils x11-apps imagemagick
)
# The Windows build (everything but the GUI), run under wine on a virtual display, and its zip
# (QUILLON_WINDOWS=0: not wanted). pugixml and hidapi are built from Debian's source packages,
# which apt-get source fetches through a deb-src entry (below).
windows=0
[ "${QUILLON_WINDOWS:-1}" != 0 ] && windows=1
if [ $windows -eq 1 ]; then
  packages+=(g++-mingw-w64-x86-64 googletest wine64 wine zip unzip)
fi
# Whether apt knows where Debian's source packages are.
need_src=0
if [ $windows -eq 1 ] && ! grep -qx Sources <<<"$(apt-get indextargets --format '$(IDENTIFIER)' 2>/dev/null)"; then
  need_src=1
fi
# The Czech locale: the C library's texts (system errors) are taken in the user's language.
need_locale=0
grep -qi '^cs_CZ\.utf-\?8$' <<<"$(locale -a 2>/dev/null)" || need_locale=1
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && [ $need_locale -eq 0 ] && [ $need_src -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root (or sudo) to install: ${missing[*]} (and the cs_CZ.UTF-8 locale)" >&2; exit 1; }
  sudo="sudo"
fi
if [ $need_src -eq 1 ]; then
  # A deb-src entry beside each of the machine's own Debian entries (same mirror, suites,
  # components and key), in the form the entry has: deb822 stanzas or one-line entries.
  echo "adding deb-src entries for Debian's source packages"
  tmp=$(mktemp -d)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|$|\n)/ && /(URIs:[^\n]*\/debian|debian-archive-keyring)/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f"
  done >"$tmp/quillon-deb-src.sources"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\(.*\/debian.*\)$/deb-src \1/p' "$f"
  done >"$tmp/quillon-deb-src.list"
  for f in quillon-deb-src.sources quillon-deb-src.list; do
    if [ -s "$tmp/$f" ]; then $sudo cp "$tmp/$f" "/etc/apt/sources.list.d/$f"; fi
  done
  rm -rf "$tmp"
  if [ ${#missing[@]} -eq 0 ]; then $sudo apt-get update -qq; fi
fi
if [ ${#missing[@]} -ne 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if [ $need_locale -eq 1 ]; then
  echo "generating the cs_CZ.UTF-8 locale"
  $sudo localedef -i cs_CZ -f UTF-8 cs_CZ.UTF-8
fi
