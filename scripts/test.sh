#!/usr/bin/env bash
# Builds Corvane with its tests and runs every test through ctest.
# Extra arguments go to ctest (for example -R settings, or -L capture).
# It fails when a test leaves a process running behind it (and ends that process).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
# shellcheck source=leftovers.sh
source "$root/scripts/leftovers.sh"
corvane_mark_processes
trap 'corvane_exit_checking_leftovers "the tests"' EXIT

build=${CORVANE_BUILD_DIR:-$root/build}
werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
# The Windows tests are scripts/windows-test.sh's; a build folder it used drops them here.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_WERROR=$werror -DCORVANE_WINDOWS_BUILD= ${CORVANE_CMAKE_ARGS:-}
cmake --build "$build" --parallel "$(nproc)"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
