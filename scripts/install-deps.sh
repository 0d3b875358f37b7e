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
# The Windows build of the device layer, run under wine on a virtual display (QUILLON_WINDOWS=0: not wanted).
if [ "${QUILLON_WINDOWS:-1}" != 0 ]; then
  packages+=(g++-mingw-w64-x86-64 googletest wine64 wine)
fi
# The Czech locale: the C library's texts (system errors) are taken in the user's language.
need_locale=0
locale -a 2>/dev/null | grep -qi '^cs_CZ\.utf-\?8$' || need_locale=1
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && [ $need_locale -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root (or sudo) to install: ${missing[*]} (and the cs_CZ.UTF-8 locale)" >&2; exit 1; }
  sudo="sudo"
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
