#!/usr/bin/env bash
# Runs a command as if in a desktop terminal: a display (a private Xvfb), a session bus (a private
# dbus-daemon, also at $XDG_RUNTIME_DIR/bus as a desktop has it) and the desktop's own sound
# server on that bus (a PulseAudio holding org.PulseAudio1, reached through $XDG_RUNTIME_DIR as
# a desktop's is). The tests must pass there as they do headless, and must never use that
# server: the script fails when any client connected to it. Everything it starts ends with it.
#   scripts/desktop-session.sh ctest --test-dir build -L 'sound|capture'
set -euo pipefail
[[ $# -gt 0 ]] || { echo "usage: $0 COMMAND [ARG...]" >&2; exit 2; }

session=$(mktemp -d /tmp/corvane-desktop-XXXXXX)
pids=()
cleanup() {
  local status=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [[ -n ${CORVANE_KEEP_DESKTOP:-} ]] || rm -rf "$session"
  exit "$status"
}
trap cleanup EXIT

wait_for() { # FILE: waits (bounded) until it exists and is not empty
  for _ in $(seq 100); do [[ -s $1 ]] && return 0; sleep 0.1; done
  echo "error: $2 did not start" >&2
  return 1
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$session/display" >/dev/null 2>&1 &
pids+=($!)
wait_for "$session/display" Xvfb
export DISPLAY=":$(head -n1 "$session/display")"

export XDG_RUNTIME_DIR="$session/runtime"
mkdir -m 700 -p "$XDG_RUNTIME_DIR/pulse"
dbus-daemon --session --nofork --address="unix:path=$XDG_RUNTIME_DIR/bus" \
  --print-address=3 3>"$session/bus" >/dev/null 2>&1 &
pids+=($!)
wait_for "$session/bus" dbus-daemon
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"

# The desktop's server: the default socket in the runtime folder, the name on the session bus.
HOME="$session" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  --disable-shm=yes --log-target=file:"$session/desktop-pulse.log" --log-level=info \
  -L "module-null-sink sink_name=desktop_sink" \
  -L "module-native-protocol-unix auth-anonymous=1" >/dev/null 2>&1 &
pids+=($!)
owned=
for _ in $(seq 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.PulseAudio1 2>/dev/null | grep -q 'boolean true'
  then
    owned=1
    break
  fi
  sleep 0.1
done
[[ -n $owned ]] || { echo "error: the desktop's sound server did not take its bus name" >&2; exit 1; }
unset PULSE_SERVER PULSE_CLIENTCONFIG

status=0
"$@" || status=$?
if grep -q "Client authenticated\|New client" "$session/desktop-pulse.log" 2>/dev/null; then
  echo "error: a client connected to the desktop's own sound server:" >&2
  grep "Client authenticated\|New client" "$session/desktop-pulse.log" | head -n 5 >&2
  status=1
fi
exit "$status"
