#!/usr/bin/env bash
# Makes the Debian package of a built tree and checks it: its file list, lintian, and the programs
# as installed from it (unpacked into a temporary root): --version, the man pages, a read-out of
# the simulated PLC. BUILD_DIR SOURCE_DIR. Exit 77 when dpkg-deb is not there.
set -euo pipefail
build=$(realpath "$1") src=$(realpath "$2")
command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null || { echo "dpkg-deb missing: skipped"; exit 77; }
tmp=$(mktemp -d)
simpid=
trap '[ -z "$simpid" ] || kill "$simpid" 2>/dev/null; rm -rf "$tmp"' EXIT
deb=$("$src/scripts/make-deb.sh" "$build" "$tmp")
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "quillon_${version}_amd64.deb" ] || { echo "package named $(basename "$deb")"; exit 1; }
# The dependencies come from the binaries: the C++ and Qt libraries they link.
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libstdc++6* && $depends == *libqt6widgets6* ]] || { echo "Depends: $depends"; exit 1; }

files=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|')
for f in /usr/bin/quillon /usr/bin/quillon-cli /usr/bin/quillon-plcsim \
         /usr/share/applications/quillon.desktop /usr/share/icons/hicolor/scalable/apps/quillon.svg \
         /usr/lib/udev/rules.d/70-quillon.rules /usr/share/bash-completion/completions/quillon-cli \
         /usr/lib/systemd/user/quillon-readout@.service /usr/lib/systemd/user/quillon-readout@.timer \
         /usr/lib/systemd/system/quillon-readout@.service /usr/lib/systemd/system/quillon-readout@.timer \
         /usr/share/doc/quillon/copyright /usr/share/doc/quillon/changelog.gz; do
  grep -qx "$f" <<<"$files" || { echo "not in the package: $f"; exit 1; }
done
if command -v help2man >/dev/null; then
  for p in quillon quillon-cli quillon-plcsim; do
    grep -qx "/usr/share/man/man1/$p.1.gz" <<<"$files" || { echo "no man page of $p"; exit 1; }
  done
fi
# Nothing outside /usr (no /etc, no build paths).
if grep -v '^/usr' <<<"$files" | grep -v '^/$'; then echo "files outside /usr"; exit 1; fi

if command -v lintian >/dev/null; then
  lintian --fail-on error --tag-display-limit 0 "$deb" >"$tmp/lintian.txt" 2>&1 ||
    { cat "$tmp/lintian.txt"; exit 1; }
else
  echo "lintian missing: its check skipped"
fi

root=$tmp/root
dpkg -x "$deb" "$root"
grep -q "ExecStart=/usr/bin/quillon-cli " "$root/usr/lib/systemd/user/quillon-readout@.service"
out=$("$root/usr/bin/quillon-cli" --version)
[ "$out" = "Quillon $version" ] || { echo "quillon-cli --version: $out (package $version)"; exit 1; }

command -v man >/dev/null || echo "man missing: the pages are not rendered"
for page in "$root"/usr/share/man/man1/*.1.gz; do
  [ -e "$page" ] && command -v man >/dev/null || continue
  MANWIDTH=80 man -l "$page" 2>"$tmp/man.err" >/dev/null || { echo "man -l $page:"; cat "$tmp/man.err"; exit 1; }
  [ ! -s "$tmp/man.err" ] || { echo "man -l $page:"; cat "$tmp/man.err"; exit 1; }
done

# The man page of quillon-cli names every option that a subcommand's --help lists.
page="$root/usr/share/man/man1/quillon-cli.1.gz"
if [ -e "$page" ] && command -v man >/dev/null; then
  text=$(MANWIDTH=200 man -l "$page" 2>/dev/null)
  for sub in readout changes upload add-archive view cfg-text "mem read" "mem write" "mem bit"; do
    # shellcheck disable=SC2086
    for opt in $("$root/usr/bin/quillon-cli" $sub --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
      grep -q -- "$opt" <<<"$(sed -n "/quillon-cli $sub\$/,/^   quillon-cli /p" <<<"$text")" ||
        { echo "man page: \"quillon-cli $sub\" lacks $opt"; exit 1; }
    done
  done
fi

# A read-out with the installed programs: compose an archive, upload it, read its records.
export XDG_CONFIG_HOME=$tmp/config
cd "$tmp"
"$root/usr/bin/quillon-plcsim" --port 0 --clock-start "2026-01-01 00:00:00" --clock-rate 36000 >plcsim.log 2>&1 &
simpid=$!
for _ in $(seq 50); do grep -q ready plcsim.log && break; sleep 0.1; done
port=$(sed -n 's/^ready on \([0-9]*\).*/\1/p' plcsim.log)
[ -n "$port" ] || { cat plcsim.log; exit 1; }
cli=$root/usr/bin/quillon-cli
"$cli" add-archive demo.arcm --meters "$src/examples/meters.mmbc" --values all --records 100 --period 900 \
  --start "2026-01-01 00:00:00" --csv heat.csv >/dev/null 2>&1
"$cli" upload demo.arcm --tcp "127.0.0.1:$port" >/dev/null
header=$(wc -l <heat.csv)
printf '[TZ8-MBUS]\n-connection TCP 127.0.0.1:%s 0\n1="heat.csv"\n' "$port" >plant.cfg
sleep 1
"$cli" readout plant.cfg 2>readout.err || { cat readout.err; exit 1; }
rows=$(($(wc -l <heat.csv) - header))
[ "$rows" -gt 0 ] || { echo "the read-out appended no records"; cat readout.err; exit 1; }
echo "ok: $(basename "$deb"), $rows records read by the installed quillon-cli"
