#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one: first over its seed corpus and the
# kept regression cases, then for a bounded time.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]     (default 60; CI uses the default)
# Inputs that crash are written to build-fuzz/findings/<target>/; copy them into
# fuzz/regressions/<target>/ to keep them as regression cases.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$root/scripts/setup.sh" --fuzz

build=${CORVANE_FUZZ_BUILD_DIR:-$root/build-fuzz}
CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_BUILD_FUZZ=ON -DCORVANE_BUILD_GUI=OFF -DCORVANE_BUILD_BENCH=OFF -DBUILD_TESTING=OFF
cmake --build "$build" --parallel "$(nproc)"

seeds="$build/seeds"
rm -rf "$seeds"
"$root/fuzz/make-seeds.sh" "$seeds"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
summary=()
for target in $(cd "$build/fuzz" && ls fuzz_* | sort); do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings" "$seeds/$target" "$root/fuzz/regressions/$target"
  work=$(mktemp -d)
  echo "== $target: replaying seeds and regression cases"
  (cd "$work" && "$build/fuzz/$target" -runs=0 "$seeds/$target" "$root/fuzz/regressions/$target")
  echo "== $target: fuzzing for ${seconds}s"
  log="$build/$target.log"
  (cd "$work" && "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/" -print_final_stats=1 \
    "$corpus" "$seeds/$target") 2>&1 | tee "$log" | grep -E '^(#[0-9]+ +DONE|==|SUMMARY|stat::number_of_executed_units)' || true
  rm -rf "$work"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  summary+=("$target: $runs executions, corpus $(ls "$corpus" | wc -l) files")
  if grep -qE 'ERROR: (AddressSanitizer|libFuzzer|UndefinedBehaviorSanitizer)|runtime error:|SUMMARY: ' "$log"; then
    echo "$target found a fault; the input is in $findings" >&2
    tail -40 "$log" >&2
    exit 1
  fi
done
printf '%s\n' "${summary[@]}"
