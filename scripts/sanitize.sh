#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (or ThreadSanitizer:
# scripts/sanitize.sh thread [CTEST-REGEX]) into a build tree of its own and runs the tests there.
#   scripts/sanitize.sh                  # address,undefined; the whole suite
#   scripts/sanitize.sh thread 'device|e2e|ui'
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-address,undefined}
filter=${2:-}
scripts/install-deps.sh
dir=build-$(echo "$kind" | tr ',' '-')
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_SANITIZE="$kind" \
    -DQUILLON_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$dir" -j2
cd "$dir"
# The USB tests preload umockdev into quillon-cli, ahead of the sanitizer's runtime: allowed.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:verify_asan_link_order=0
export LSAN_OPTIONS=suppressions=$PWD/../tests/sanitizers/lsan.supp UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 QT_QPA_PLATFORM=offscreen
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600 ${filter:+-R "$filter"}
