#!/usr/bin/env bash
# The CPU that recording costs: the real `corvane` with its window shown on a private X display
# (Xvfb, so that the window really paints and its pixels really reach a display), recording at
# 32 kbit/s from a private PulseAudio server (a null sink's monitor, a tone whose level moves as
# speech does played into it), against `parecord` recording the same source in the same run.
#
#   bench/recording-cpu.sh [SECONDS] [RUNS] [BUILD_DIR] [OTHER_BUILD_DIR]
#                                               (defaults: 40 s, 3 runs, build/, none)
#
# With OTHER_BUILD_DIR, each run measures that build's program too ("corvane-before"), between
# the two others, so that a change is compared in the same minutes of a shared machine.
# Each run starts the program with an empty home of its own, starts a take with Ctrl+R, lets it
# settle for 3 s, then measures SECONDS of recording, stops the take, and quits the program;
# then the same SECONDS of `parecord`. Per thread it reads the CPU time from
# /proc/PID/task/TID/schedstat (nanoseconds; utime+stime from .../stat agrees to its 10-ms ticks)
# and the wakeups from the voluntary context switches; the window thread is the main thread.
# The meter's updates are counted as they reach the display: the X server's damage reports on
# the window, the meter's rectangle being the one that changes most often.
#
# Prints, per run and as median and spread: ms of CPU per recorded second (all threads, the
# window thread, each other thread by name) with wakeups per second, the meter's updates per
# second, and parecord's ms per second. The start-to-first-sample time of the capture backends
# is corvane_capture_bench's (StartToFirstSample/Pulse). Needs Xvfb, xdotool and python3-xlib
# (scripts/setup.sh --bench). Pin it with taskset to quiet cores; the load average is printed.
# With CORVANE_BENCH_PERF=FILE, `perf record` (Debian's linux-perf) samples the program's threads
# with their call stacks (unwound from DWARF: the system's libraries keep no frame pointers) over
# each run's measured seconds into FILE.N (perf report -i FILE.N --sort pid,dso); the figures of
# those runs include perf's own cost.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-40}
runs=${2:-3}
build=${3:-$root/build}
corvane=$build/src/app/corvane
[[ -x $corvane ]] || { echo "error: $corvane not built" >&2; exit 1; }
other=${4:+$4/src/app/corvane}
[[ -z $other || -x $other ]] || { echo "error: $other not built" >&2; exit 1; }
for tool in Xvfb xdotool pulseaudio pactl paplay parecord sox /usr/bin/python3 ${CORVANE_BENCH_PERF:+perf}; do
  command -v "$tool" >/dev/null || { echo "error: $tool missing (scripts/setup.sh --bench)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import Xlib.ext.damage' 2>/dev/null ||
  { echo "error: python3-xlib missing (scripts/setup.sh --bench)" >&2; exit 1; }

work=$(mktemp -d /tmp/corvane-cpu-XXXXXX)
pids=()
cleanup() {
  local status=$?
  local i # the last started first: the player and the programs before the servers
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  [[ -n ${CORVANE_KEEP_BENCH:-} ]] || rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

wait_for() { # CONDITION-COMMAND... WHAT: bounded, 10 s
  for _ in $(seq 200); do "${@:1:$#-1}" 2>/dev/null && return 0; sleep 0.05; done
  echo "error: ${!#} did not happen in time" >&2
  return 1
}

# Nothing started here may reach the desktop's session or sound server.
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY PULSE_RUNTIME_PATH PULSE_STATE_PATH PULSE_CONFIG_PATH

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
wait_for test -s "$work/display" Xvfb
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY

export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR/pulse" "$work/home/.config/pulse"
chmod 700 "$XDG_RUNTIME_DIR"
echo "autospawn = no" >"$work/home/.config/pulse/client.conf"
export PULSE_CLIENTCONFIG=$work/home/.config/pulse/client.conf
socket=$XDG_RUNTIME_DIR/pulse/native
export PULSE_SERVER=unix:$socket
sink=corvane_bench_sink
HOME=$work/home pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
  --use-pid-file=no --disable-shm=yes --log-target=file:"$work/pulse.log" \
  -L "module-null-sink sink_name=$sink norewinds=1" \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$socket" >/dev/null 2>&1 &
pids+=($!)
wait_for pactl info Pulseaudio >/dev/null
pactl set-default-source "$sink.monitor" >/dev/null
pactl set-default-sink "$sink" >/dev/null

# A 1-kHz tone whose level swings over 20 dB three times a second, long enough for every run.
total=$((runs * 3 * (seconds + 25) + 30))
sox -n -r 44100 -c 1 -b 16 "$work/tone.wav" synth "$total" sine 1000 tremolo 3 90 vol 0.5
paplay --device="$sink" "$work/tone.wav" &
pids+=($!)

# Damage reports of one X window, one line each: the time (as date +%s.%N), x, y, width, height.
cat >"$work/damage.py" <<'EOF'
import sys, time
from Xlib import display
from Xlib.ext import damage
d = display.Display()
window = d.create_resource_object('window', int(sys.argv[1]))
d.damage_query_version()
window.damage_create(damage.DamageReportRawRectangles)
d.flush()
with open(sys.argv[2], 'w', buffering=1) as out:
    while True:
        event = d.next_event()
        # (the extension's loader imports the module afresh: its classes are other objects)
        if type(event).__name__ == 'DamageNotify':
            a = event.area
            out.write(f"{time.time():.6f} {a.x} {a.y} {a.width} {a.height}\n")
EOF

# CPU nanoseconds, voluntary switches and name of each thread of PID, one line each.
threads() {
  local task
  for task in /proc/"$1"/task/*; do
    local ns comm switches
    read -r ns _ <"$task/schedstat" || continue
    read -r comm <"$task/comm" || continue
    switches=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status")
    echo "${task##*/} $ns $switches ${comm// /_}"
  done
}

# Per thread ms/s and wakeups/s between two snapshots over SECONDS of wall time (the main thread,
# whose TID is the PID, is "window"; the others are named NAME#N, the Nth of that name in the
# order they were made); a line "total ms/s".
per_second() { # PID BEFORE AFTER WALL
  awk -v pid="$1" -v wall="$4" '
    FNR == NR { ns[$1] = $2; sw[$1] = $3; next }
    { name = ($1 == pid) ? "window" : $4 "#" (++same[$4])
      d = $2 - (($1 in ns) ? ns[$1] : 0); s = $3 - (($1 in sw) ? sw[$1] : 0)
      ms[name] += d / 1e6 / wall; wk[name] += s / wall; all += d / 1e6 / wall }
    END { for (n in ms) printf "%s %.3f %.1f\n", n, ms[n], wk[n]; printf "total %.3f 0\n", all }
  ' "$2" "$3"
}

now() { date +%s.%N; }

# Waits until PID has a recording stream on the server.
has_stream() { pactl list source-outputs 2>/dev/null | grep -q "application.process.id = \"$1\""; }
has_mp3() { [[ -n $(find "$1/Corvane" -name '*.mp3' -print -quit 2>/dev/null) ]]; }

# Settles 3 s, then measures PID over SECONDS into the results as NAME's run; sets t0 and t1.
measure() { # PID NAME
  sleep 3
  threads "$1" >"$work/before.txt"
  t0=$(now)
  sleep "$seconds"
  threads "$1" >"$work/after.txt"
  t1=$(now)
  per_second "$1" "$work/before.txt" "$work/after.txt" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" |
    sed "s/^/$2 $run /" >>"$results"
}

results=$work/results.txt
: >"$results"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); CPUs allowed: $(taskset -pc $$ | sed 's/.*: //')"
# Runs the program PROGRAM (labelled NAME in the results) with its settings and recordings in a
# home of its own, records with it, measures it and its meter, and ends it.
record_with() { # PROGRAM NAME
  # The program, with its settings and recordings in a home of its own.
  home=$work/$2-$run
  mkdir -p "$home"
  HOME=$home QT_QPA_PLATFORM=xcb "$1" >"$work/$2-$run.log" 2>&1 &
  app=$!
  pids+=("$app")
  window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app" | head -n1)
  [[ -n $window ]] || { echo "error: the window did not appear" >&2; exit 1; }
  sleep 1
  /usr/bin/python3 "$work/damage.py" "$window" "$work/damage-$2-$run.txt" &
  watcher=$!
  pids+=("$watcher")
  sleep 0.5
  xdotool windowfocus --sync "$window" key ctrl+r
  wait_for has_stream "$app" "the recording stream"
  local profiler=
  if [[ -n ${CORVANE_BENCH_PERF:-} && $2 == corvane ]]; then
    perf record -q -F 1000 -e cpu-clock --call-graph dwarf,16384 -p "$app" -o "$CORVANE_BENCH_PERF.$run" \
      -- sleep $((seconds + 3)) >/dev/null 2>&1 &
    profiler=$!
  fi
  measure "$app" "$2"
  [[ -z $profiler ]] || wait "$profiler" || true
  # The meter is where the window changes most often: the bounds of the rectangles reported at
  # least half as often as the most frequent one. An update of it is a flush (reports within
  # 5 ms of each other) that touches it, whole or in pieces beside other widgets.
  awk -v t0="$t0" -v t1="$t1" -v run="$run" -v label="${2#corvane}" '
    $1 >= t0 && $1 < t1 { t[++n] = $1; x[n] = $2; y[n] = $3; w[n] = $4; h[n] = $5; seen[$4 "x" $5 "+" $2 "+" $3]++ }
    END {
      for (r in seen) if (seen[r] > most) most = seen[r]
      left = top = 1e9; right = bottom = -1
      for (r in seen) if (seen[r] * 2 >= most) {
        split(r, e, /[x+]/)
        if (e[3] < left) left = e[3]; if (e[4] < top) top = e[4]
        if (e[3] + e[1] > right) right = e[3] + e[1]; if (e[4] + e[2] > bottom) bottom = e[4] + e[2]
      }
      g[1] = right - left; g[2] = bottom - top; g[3] = left; g[4] = top
      best = g[1] "x" g[2] "+" g[3] "+" g[4]
      for (i = 1; i <= n; i++) {
        if (t[i] - last > 0.005) flushes++
        last = t[i]
        if (x[i] < g[3] + g[1] && x[i] + w[i] > g[3] && y[i] < g[4] + g[2] && y[i] + h[i] > g[4] && t[i] - hit > 0.005) {
          updates++
          hit = t[i]
        }
      }
      printf "meter%s %s %s %.1f\n", label, run, best, updates / (t1 - t0)
      printf "flushes%s %s all %.1f\n", label, run, flushes / (t1 - t0)
    }
  ' "$work/damage-$2-$run.txt" >>"$results"
  kill "$watcher" 2>/dev/null || true
  xdotool windowfocus --sync "$window" key ctrl+r
  wait_for has_mp3 "$home" "the MP3"
  kill -TERM "$app"
  wait "$app" || true
}

for ((run = 1; run <= runs; run++)); do
  record_with "$corvane" corvane
  # The build compared with, in the same run.
  [[ -n $other ]] && record_with "$other" corvane-before

  # parecord, the same way.
  parecord --device="$sink.monitor" --rate=44100 --channels=1 --format=s16le \
    --file-format=wav "$work/parecord-$run.wav" &
  rec=$!
  pids+=("$rec")
  wait_for has_stream "$rec" "parecord's stream"
  measure "$rec" parecord
  kill -INT "$rec"
  wait "$rec" || true
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

echo "== $runs runs of $seconds recorded seconds: median ms of CPU per recorded second (lowest..highest), wakeups/s"
awk '
  function sorted(list, a,   n, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n
  }
  function median(list,   a, n) { n = sorted(list, a); return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
  function spread(list,   a, n) { n = sorted(list, a); return sprintf("%.2f..%.2f", a[1], a[n]) }
  $1 == "flushes" { flushes = flushes " " $4; next }
  $1 ~ /^(meter|flushes)-/ { next }
  $1 == "meter" { meter = meter " " $4; rect = $3; next }
  { key = $1 " " $3; ms[key] = ms[key] " " $4; wk[key] = wk[key] " " $5
    rank[key] = (($1 == "corvane") ? "1" : ($1 == "parecord") ? "3" : "2") (($3 == "total") ? "0" : ($3 == "window") ? "1" : "2") $3 }
  END {
    for (k in ms) {
      split(k, part, " ")
      name = (part[1] == "parecord" && part[2] == "window") ? "main" : part[2]
      line = sprintf("%-14s %-18s %7.2f ms/s (%s)", part[1], name, median(ms[k]), spread(ms[k]))
      if (name != "total") line = line sprintf("  %6.1f wakeups/s", median(wk[k]))
      print rank[k] "|" line
    }
    printf "4|meter updates %.1f/s (%s), rectangle %s; flushes of the window to the display %.1f/s\n", median(meter), spread(meter), rect, median(flushes)
  }
' "$results" | sort | cut -d'|' -f2-
