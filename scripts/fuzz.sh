#!/usr/bin/env bash
# Fuzzes the parsers with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer:
#   scripts/fuzz.sh [SECONDS per target, default 60] [TARGET...]
# Builds the core and the targets with clang into build-fuzz/, grows a working corpus there from
# tests/fuzz/corpus, and leaves any crash in build-fuzz/crashes/TARGET/. A crash found becomes a
# fixed fault and an entry in tests/fuzz/corpus/TARGET/, which ./test.sh replays.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
scripts/install-deps.sh
if ! command -v clang++ >/dev/null || ! compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev >/dev/null
fi
if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLON_FUZZ=ON -DQUILLON_SANITIZE=address,undefined -DQUILLON_BUILD_GUI=OFF -DQUILLON_BUILD_BENCH=OFF >/dev/null
fi
cmake --build build-fuzz -j2 >/dev/null
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(qrsp_reply control_file archive_csv meter_config archive_settings settings_files readout_image)
status=0
for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t crashes=build-fuzz/crashes/$t
  mkdir -p "$corpus" "$crashes"
  cp -n tests/fuzz/corpus/$t/* "$corpus"/ 2>/dev/null || true
  log=build-fuzz/$t.log
  dict=()
  [ -f tests/fuzz/$t.dict ] && dict=(-dict="../../../tests/fuzz/$t.dict")
  if (cd "$crashes" && ASAN_OPTIONS=detect_leaks=1 "../../tests/fuzz/fuzz_$t" -max_total_time="$seconds" \
        -print_final_stats=1 -max_len=8192 "${dict[@]}" "../../corpus/$t") >"$log" 2>&1; then
    result="no crash"
  else
    result="CRASH (see $log and $crashes)"
    status=1
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "$t: ${execs:-?} executions in ${seconds}s, corpus $(ls "$corpus" | wc -l) inputs: $result"
done
exit $status
