#!/usr/bin/env bash
# Loads the bash completion of quillon-cli the way an interactive shell does and completes a table
# of command lines against the built program: COMPLETION_SCRIPT QUILLON_CLI.
# Exit 77 when bash-completion is not installed.
set -euo pipefail
script=$(realpath "$1") cli=$(realpath "$2")
lib=/usr/share/bash-completion/bash_completion
[ -r "$lib" ] || { echo "bash-completion missing: skipped"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/bin" "$dir/files"
ln -s "$cli" "$dir/bin/quillon-cli"
touch "$dir/files/"{plant.cfg,demo.arcm,heat.csv,meters.mmbc,notes.txt}

# LINE (completed at its end) | words that must all be offered | words that must not be.
cases='
quillon-cli |readout changes mem upload add-archive view cfg-text|
quillon-cli mem |read write bit|readout
quillon-cli readout --|--json --retries --archive --wait --accept-disorder|--tcp
quillon-cli mem read --t|--tcp --type --trace|--json
quillon-cli mem read 0x30000000 4 --type |byte word float|
quillon-cli readout |plant.cfg|heat.csv notes.txt
quillon-cli upload |demo.arcm|plant.cfg
quillon-cli view |heat.csv|demo.arcm
quillon-cli add-archive demo.arcm --meters |meters.mmbc|demo.arcm
quillon-cli changes plant.cfg --out |heat.csv|plant.cfg
quillon-cli readout plant.cfg ||plant.cfg
quillon-cli readout plant.cfg --|--json|
'
cd "$dir/files"
PATH="$dir/bin:$PATH" CASES="$cases" bash --norc --noprofile -c '
  source '"$lib"'
  source '"$script"'
  failed=0
  while IFS="|" read -r line want unwanted; do
    [ -n "$line" ] || continue
    read -ra COMP_WORDS <<<"$line"
    [ "${line: -1}" = " " ] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}
    COMPREPLY=()
    _quillon_cli quillon-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    offered=" ${COMPREPLY[*]} "
    for w in $want; do
      [[ $offered == *" $w "* ]] || { echo "\"$line\": \"$w\" not offered (offered:$offered)"; failed=1; }
    done
    for w in $unwanted; do
      [[ $offered != *" $w "* ]] || { echo "\"$line\": \"$w\" offered"; failed=1; }
    done
  done <<<"$CASES"
  exit $failed
'
echo "ok"
