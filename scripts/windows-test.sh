#!/usr/bin/env bash
# Builds the Windows program (scripts/windows-build.sh) and runs the Windows tests under Wine:
# the Linux test programs labelled `windows`, which start the Windows programs with wine64 and
# compare what they wrote with the Linux build. One wineserver serves the whole run, in a Wine
# prefix of its own (build-windows/wine), so no test waits for Wine to start.
# Extra arguments go to ctest (for example -R Settings).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/windows-build.sh"

windows_build=${CORVANE_WINDOWS_BUILD_DIR:-$root/build-windows}
build=${CORVANE_BUILD_DIR:-$root/build}
werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_WERROR=$werror ${CORVANE_CMAKE_ARGS:-}
cmake --build "$build" --parallel "$(nproc)" --target corvane_windows_tests

export WINEPREFIX="$windows_build/wine"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8
export CORVANE_WINDOWS_BUILD="$windows_build"
export CORVANE_WINE=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
[[ -x $wineserver ]] || wineserver=/usr/lib/wine/wineserver

# The prefix is made once; then a server that stays until this script ends.
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  "$CORVANE_WINE" wineboot --init >/dev/null 2>&1 || true
  "$wineserver" -w
fi
# (A server that runs already for this prefix serves as well.)
"$wineserver" -p 2>/dev/null || true
trap '"$wineserver" -k 2>/dev/null || true' EXIT

cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 -L windows "$@"
