#!/usr/bin/env bash
# Installs the read-out units under a temporary prefix and has systemd check them, as system and as
# user units: BUILD_DIR QUILLON_CLI. Exit 77 when systemd-analyze is not there.
set -euo pipefail
build=$1 cli=$(realpath "$2")
command -v systemd-analyze >/dev/null || { echo "systemd-analyze missing: skipped"; exit 77; }
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --component systemd --prefix "$prefix" >/dev/null
mkdir -p "$prefix/bin"
ln -s "$cli" "$prefix/bin/quillon-cli"
# The service must start the quillon-cli of this install, not one found elsewhere.
grep -qx "ExecStart=$prefix/bin/quillon-cli readout \"%E/quillon/readouts/%i.cfg\" --retries 2" \
  "$prefix/lib/systemd/user/quillon-readout@.service"
export XDG_RUNTIME_DIR="$prefix/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
for kind in system user; do
  dir="$prefix/lib/systemd/$kind"
  out=$(systemd-analyze verify "--$kind" --man=no "$dir/quillon-readout@plant-1.timer" \
        "$dir/quillon-readout@plant-1.service" 2>&1) || { echo "$kind: $out" >&2; exit 1; }
  # verify exits 0 on some warnings; anything it prints about our units is a fault.
  if grep -i quillon <<<"$out" >&2; then exit 1; fi
done
echo "ok"
