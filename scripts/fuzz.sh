#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one: first over its seed corpus and the
# kept regression cases, then for a bounded time on one worker per core (at most 4; set
# CORVANE_FUZZ_WORKERS to choose), the workers sharing one corpus.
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

# The targets write the files of every input (WAV files of up to 350 kB, the MP3 files made of
# them) into their temporary folder, and the program syncs each to the disk: on a disk those
# syncs and deletions cost far more than the code under test. A RAM-backed folder runs the same
# code (a sync there succeeds at once).
scratch_parent=${TMPDIR:-/tmp}
if [[ -d /dev/shm && -w /dev/shm && $(stat -f -c %T /dev/shm) == tmpfs ]]; then
  scratch_parent=/dev/shm
fi
scratch=$(mktemp -d "$scratch_parent/corvane-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

workers=${CORVANE_FUZZ_WORKERS:-$(nproc)}
if (( workers > 4 )); then workers=4; fi
if (( workers < 1 )); then workers=1; fi
fault='ERROR: (AddressSanitizer|libFuzzer|UndefinedBehaviorSanitizer)|runtime error:|SUMMARY: '

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
summary=()
for target in $(cd "$build/fuzz" && ls fuzz_* | sort); do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings" "$seeds/$target" "$root/fuzz/regressions/$target"
  work=$(mktemp -d "$scratch/$target.XXXXXX")
  echo "== $target: replaying seeds and regression cases"
  (cd "$work" && TMPDIR="$scratch" "$build/fuzz/$target" -runs=0 "$seeds/$target" \
    "$root/fuzz/regressions/$target")
  echo "== $target: fuzzing for ${seconds}s on $workers worker(s)"
  log="$build/$target.log"
  # Each worker logs to fuzz-N.log in the working folder, which libFuzzer copies into its own
  # output when the worker ends; new inputs go to the shared corpus, which every worker reloads.
  (cd "$work" && TMPDIR="$scratch" "$build/fuzz/$target" -jobs="$workers" -workers="$workers" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/" -print_final_stats=1 \
    "$corpus" "$seeds/$target") > "$log" 2>&1 || true
  faulty=""
  for worker_log in "$work"/fuzz-*.log; do
    if [[ -z "$faulty" && -f "$worker_log" ]] && grep -qE "$fault" "$worker_log"; then
      faulty=$(tail -40 "$worker_log")
    fi
  done
  grep -E '^(#[0-9]+ +DONE|==|SUMMARY|stat::number_of_executed_units)' "$log" || true
  rm -rf "$work"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' |
    awk '{ n += $1 } END { print NR ? n : "?" }')
  summary+=("$target: $runs executions in ${seconds}s on $workers worker(s), corpus $(ls "$corpus" | wc -l) files")
  if [[ -n "$faulty" ]] || grep -qE "$fault" "$log"; then
    echo "$target found a fault; the input is in $findings" >&2
    printf '%s\n' "${faulty:-$(tail -40 "$log")}" >&2
    exit 1
  fi
done
printf '%s\n' "${summary[@]}"
