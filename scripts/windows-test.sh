#!/usr/bin/env bash
# Builds the Windows program (scripts/windows-build.sh) and runs the Windows tests under Wine:
# the Linux test programs labelled `windows`, which start the Windows programs with wine64 and
# compare what they wrote with the Linux build. One wineserver serves the whole run, in a Wine
# prefix of its own (build-windows/wine), so no test waits for Wine to start.
# Extra arguments go to ctest (for example -R Settings).
# It fails when a test leaves a process running behind it (and ends that process).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=leftovers.sh
source "$root/scripts/leftovers.sh"
corvane_mark_processes
"$root/scripts/windows-build.sh"

windows_build=${CORVANE_WINDOWS_BUILD_DIR:-$root/build-windows}
build=${CORVANE_BUILD_DIR:-$root/build}
werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_WERROR=$werror -DCORVANE_WINDOWS_BUILD="$windows_build" ${CORVANE_CMAKE_ARGS:-}
cmake --build "$build" --parallel "$(nproc)" --target corvane_windows_tests corvane_windows_ui_tests \
  corvane_windows_window_tests

export WINEPREFIX="$windows_build/wine"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8
export CORVANE_WINDOWS_BUILD="$windows_build"
export CORVANE_WINE=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
[[ -x $wineserver ]] || wineserver=/usr/lib/wine/wineserver

# The windows are shown on an X server of this run's own (never the user's display), on the
# first free display number; it ends with the script, as the Wine server does.
xvfb_pid=
cleanup() {
  local status=$?
  "$wineserver" -k 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  corvane_check_leftovers "the Windows tests" || status=1
  exit "$status"
}
trap cleanup EXIT
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s $display_file ]] && break
  sleep 0.1
done
if [[ ! -s $display_file ]]; then
  echo "error: Xvfb did not start (scripts/setup.sh --windows installs it)" >&2
  exit 1
fi
export CORVANE_TEST_DISPLAY=":$(head -n1 "$display_file")"
rm -f "$display_file"
# Every Wine program of the run is on it, the desktop window's (started with the first) included.
export DISPLAY=$CORVANE_TEST_DISPLAY
# No session bus: an address where none listens, so that nothing of the run reaches the user's
# session bus or starts one of its own for this display.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$windows_build/no-session-bus"

# The prefix is made once; then a server that stays until this script ends.
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  "$CORVANE_WINE" wineboot --init >/dev/null 2>&1 || true
  "$wineserver" -w
fi
# A server left running for this prefix goes first: its desktop window may be on another X
# server, where this run's windows would fail.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
"$wineserver" -p 2>/dev/null || true

# Wine's settings for the window tests: Wine draws the windows itself (there is no window manager
# on this X server, and a window handed to one waits 2 s for it at every hide), and "Courier New",
# the dialogs' font, is Liberation Mono, which has the same metrics.
settings="$WINEPREFIX/corvane-settings.reg"
cat >"$settings" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Courier New"="Liberation Mono"
REG
windows_settings="Z:${settings//\//\\}"
"$CORVANE_WINE" regedit /S "$windows_settings" >/dev/null 2>&1 || true

cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 -L windows "$@"
