#!/usr/bin/env bash
# fuzz/run.sh TARGET MINUTES: builds the libFuzzer program fuzz_TARGET in build-fuzz (clang 16,
# AddressSanitizer + UndefinedBehaviorSanitizer) and runs it for MINUTES minutes on its own
# core, seeded from ../shared/corpus (or $PARALOOM_CORPUS). The work folder (corpus, crash
# inputs, log) is build-fuzz/work/TARGET; nothing is written into the source tree. Crashes do
# not stop the run (libFuzzer's fork mode); see fuzz/README.md for what to do with them.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 2 ]; then
  echo "usage: fuzz/run.sh TARGET MINUTES   (TARGET: rtf pdf_lexer pdf_cmap zip docx docx_xml txt pdf engine)" >&2
  exit 2
fi
target=$1
minutes=$2
corpus=${PARALOOM_CORPUS:-$PWD/../shared/corpus}
build=${PARALOOM_FUZZ_BUILD:-build-fuzz}
cxx=${CXX:-clang++-16}
cc=${CC:-clang-16}
command -v "$cxx" >/dev/null || {
  echo "run.sh: $cxx not found; apt-get install clang-16 libclang-rt-16-dev" >&2
  exit 1
}

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_C_FLAGS="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" \
    -DPARALOOM_FUZZ=ON -DPARALOOM_SANITIZE=address,undefined \
    -DPARALOOM_BUILD_TESTS=OFF -DPARALOOM_BUILD_BENCH=OFF
fi
# Several runs may start at once: one build at a time. PARALOOM_FUZZ_NO_BUILD=1 runs the
# program as last built.
if [ -z "${PARALOOM_FUZZ_NO_BUILD:-}" ]; then
  flock "$build/.build-lock" cmake --build "$build" --target "fuzz_$target" -j4
fi

work=$build/work/$target
mkdir -p "$work/corpus" "$work/seeds" "$work/crashes"
if [ -z "$(ls -A "$work/seeds")" ]; then
  /usr/bin/python3 fuzz/seed.py "$target" "$corpus" "$work/seeds"
fi

export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
dict=()
[ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
# Inputs up to 256 KB (the largest seeds); the engine's byte code needs far fewer.
max_len=262144
[ "$target" = engine ] && max_len=4096

"$build/bin/fuzz_$target" "${dict[@]}" \
  -max_total_time=$((minutes * 60)) -max_len=$max_len -timeout=30 -rss_limit_mb=4096 \
  -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
  -artifact_prefix="$work/crashes/" -print_final_stats=1 \
  "$work/corpus" "$work/seeds" 2>&1 | tee "$work/log"

echo "run.sh: $(ls "$work/crashes" | wc -l) crash/timeout/oom inputs in $work/crashes"
