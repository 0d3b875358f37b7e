#!/usr/bin/env bash
# Plants, one at a time, each single-line fault listed in tests/mutants.txt, rebuilds incrementally,
# runs the tests and says whether any test failed (the fault was caught) or none did (it survived).
# Run it after writing the tests for a behaviour, to see whether they would catch its faults.
#
#   scripts/mutants.sh [--build DIR] [--list FILE] [--only TEXT] [--tests REGEX]
#
#   --build DIR    build tree to use (default: build); it must be configured already
#   --list FILE    the faults (default: tests/mutants.txt)
#   --only TEXT    only the faults whose entry mentions TEXT (file, texts or what it breaks)
#   --tests REGEX  run only the tests matching REGEX (ctest -R) instead of the whole suite
#
# Each entry of the list is a block of four lines, blocks separated by blank lines, "#" lines are
# comments:
#   file:   path from the source root
#   from:   the text as it stands (it must occur exactly once in the file)
#   to:     the text planted instead
#   breaks: what the fault breaks, in words
# Leading blanks after "from:" and "to:" are dropped; the rest of the line is taken literally.
# The source file is put back after each fault, also when the script is interrupted.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build=build
list=tests/mutants.txt
only=""
tests=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --list) list=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --tests) tests=$2; shift 2 ;;
    -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $1 (see --help)" >&2; exit 2 ;;
  esac
done
[ -f "$list" ] || { echo "no list: $list" >&2; exit 2; }
[ -f "$build/build.ninja" ] || { echo "not a configured build tree: $build" >&2; exit 2; }

saved=""      # the file being mutated
backup=""     # its original content
restore() {
  if [ -n "$saved" ]; then
    cp "$backup" "$saved"  # a new time stamp, so the next build compiles it again
    rm -f "$backup"
    saved=""
  fi
}
trap 'restore; exit 130' INT TERM
trap restore EXIT

# Replaces the one occurrence of FROM in FILE by TO; exit 3 when FROM is missing, 4 when it occurs
# more than once.
plant() {
  perl -e '
    my ($file, $from, $to) = @ARGV;
    local $/;
    open(my $in, "<", $file) or exit 5;
    my $text = <$in>;
    close $in;
    my $at = index($text, $from);
    exit 3 if $at < 0;
    exit 4 if index($text, $from, $at + 1) >= 0;
    substr($text, $at, length $from) = $to;
    open(my $out, ">", $file) or exit 5;
    print $out $text;
    close $out;
  ' "$1" "$2" "$3"
}

ctest_args=(--output-on-failure -j2 --timeout 300 --stop-on-failure)
[ -n "$tests" ] && ctest_args+=(-R "$tests")

echo "building the unchanged tree first..."
cmake --build "$build" -j2 >/dev/null || { echo "the unchanged tree does not build" >&2; exit 1; }

survivors=()
total=0
killed=0
run_one() {
  local file=$1 from=$2 to=$3 breaks=$4
  if [ -n "$only" ] && [[ "$file$from$to$breaks" != *"$only"* ]]; then return; fi
  total=$((total + 1))
  printf '%-45s %s\n' "$file" "$breaks"
  [ -f "$file" ] || { echo "    stale: no such file"; survivors+=("(stale) $file: $breaks"); return; }
  backup=$(mktemp)
  cp -p "$file" "$backup"
  saved=$file
  plant "$file" "$from" "$to"
  case $? in
    0) ;;
    3) echo "    stale: the text is not in the file"; restore; survivors+=("(stale) $file: $breaks"); return ;;
    4) echo "    ambiguous: the text occurs more than once"; restore; survivors+=("(ambiguous) $file: $breaks"); return ;;
    *) echo "    could not change the file"; restore; return ;;
  esac
  local start=$SECONDS
  if ! cmake --build "$build" -j2 >/dev/null 2>&1; then
    echo "    caught by the compiler"
    killed=$((killed + 1))
  elif (cd "$build" && QT_QPA_PLATFORM=offscreen ctest "${ctest_args[@]}" >/dev/null 2>&1); then
    echo "    SURVIVED ($((SECONDS - start)) s)"
    survivors+=("$file: $breaks")
  else
    echo "    caught ($((SECONDS - start)) s)"
    killed=$((killed + 1))
  fi
  restore
}

file="" from="" to="" breaks="" have_from=0 have_to=0
flush() {
  if [ -n "$file" ]; then
    if [ $have_from -eq 1 ] && [ $have_to -eq 1 ]; then
      run_one "$file" "$from" "$to" "$breaks"
    else
      echo "incomplete entry for $file (needs from: and to:)" >&2
    fi
  fi
  file="" from="" to="" breaks="" have_from=0 have_to=0
}
while IFS= read -r line || [ -n "$line" ]; do
  case "$line" in
    '#'*) ;;
    '') flush ;;
    file:*) file=$(echo "${line#file:}" | sed 's/^[[:space:]]*//;s/[[:space:]]*$//') ;;
    from:*) from=${line#from:}; from=${from#"${from%%[![:space:]]*}"}; have_from=1 ;;
    to:*) to=${line#to:}; to=${to#"${to%%[![:space:]]*}"}; have_to=1 ;;
    breaks:*) breaks=${line#breaks:}; breaks=${breaks#"${breaks%%[![:space:]]*}"} ;;
    *) echo "not understood in $list: $line" >&2 ;;
  esac
done < "$list"
flush

echo "putting the build back..."
cmake --build "$build" -j2 >/dev/null
echo
echo "$killed of $total faults caught."
if [ ${#survivors[@]} -gt 0 ]; then
  echo "Survived:"
  printf '  %s\n' "${survivors[@]}"
fi
exit 0
