#!/usr/bin/env bash
# Makes a program's man page from its own --help and a hand-written part (examples, files, exit
# status): PROGRAM INCLUDE.h2m VERSION OUT.1.gz. For quillon-cli the --help of every subcommand
# is added as the COMMANDS section, so the page lists exactly the options the program takes.
set -euo pipefail
prog=$(realpath "$1") include=$2 version=$3 out=$4
name=$(basename "$prog")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Run by its plain name: the help's "Usage:" line then shows no build path.
mkdir "$tmp/bin"
ln -s "$prog" "$tmp/bin/$name"
export PATH="$tmp/bin:$PATH"
cp "$include" "$tmp/include.h2m"

subcommands() {  # the names under "Subcommands:" in the help of: $name $*
  "$name" "$@" --help | awk '/^[A-Za-z].*:$/ { s = ($0 == "Subcommands:") } s && /^  [a-z]/ { print $1 }'
}
roff_verbatim() {  # stdin as literal lines
  echo ".nf"
  sed -e 's/\\/\\e/g' -e "s/^\([.']\)/\\\\\&\1/" -e 's/-/\\-/g'
  echo ".fi"
}
if [ "$name" = quillon-cli ]; then
  {
    echo "[COMMANDS]"
    for sub in $(subcommands); do
      nested=$(subcommands "$sub")
      for path in "$sub" ${nested:+$(for n in $nested; do echo "$sub:$n"; done)}; do
        words=${path//:/ }
        echo ".SS \"$name $words\""
        # shellcheck disable=SC2086
        "$name" $words --help | sed '/^Exit codes:/,$d' | roff_verbatim
      done
    done
  } >>"$tmp/include.h2m"
fi
summary=$("$name" --help | sed -n '1{s/^[^ ]* [^ ]* //;p}')  # reads to the end: no SIGPIPE under pipefail
help2man --locale=C.UTF-8 --no-info --no-discard-stderr --version-string="$version" --name="$summary" \
  --include="$tmp/include.h2m" --output="$tmp/$name.1" "$name"
gzip -9n <"$tmp/$name.1" >"$out"
