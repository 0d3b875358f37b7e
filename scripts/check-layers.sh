#!/usr/bin/env bash
# The core layers never include Qt and a lower layer never includes a higher one.
set -u
root=${1:-.}
cd "$root/src" || exit 2
fail=0
if grep -rnE '#\s*include\s*[<"]Q[A-Za-z]' support device readout config app view 2>/dev/null; then
  echo "core file includes a Qt header"; fail=1
fi
check() { # layer, forbidden layers...
  local layer=$1; shift
  for up in "$@"; do
    if grep -rnE "#\s*include\s*\"$up/" "$layer" 2>/dev/null; then
      echo "$layer includes the higher layer $up"; fail=1
    fi
  done
}
check support device readout config app view ui cli
check device readout config app view ui cli
check readout config app view ui cli
check view config app ui cli
check config app view ui cli
check app view ui cli
[ $fail -eq 0 ] && echo "layers ok"
exit $fail
