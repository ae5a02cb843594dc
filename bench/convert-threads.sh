#!/usr/bin/env bash
# Wall time and peak memory of corvane-convert on 1, 2, 4, 8 and all threads, on 300 seconds of
# speech-like 16-bit mono at 44,100 Hz, at 32 and 128 kbit/s; best of several runs. Every MP3 is
# checked against the one made on one thread. (bench/ConversionBench.cpp times the same against
# the bare libshine loop; this adds the memory of the whole process.)
#   bench/convert-threads.sh [BUILD_DIR] [RUNS] [WAV]
# Needs GNU time, and ffmpeg when no WAV file is given: scripts/setup.sh --bench installs them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-3}
convert=$build/src/conversion/corvane-convert
[[ -x "$convert" ]] || { echo "error: $convert not built" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wav=${3:-}
if [[ -z $wav ]]; then
  wav=$work/long.wav
  ffmpeg -nostdin -loglevel error -y -f lavfi \
    -i "aevalsrc=exprs='0.25*sin(2*PI*220*t)+0.12*sin(2*PI*1870*t)+0.03*(2*random(0)-1)':d=300:s=44100" \
    -ac 1 -c:a pcm_s16le -bitexact "$wav"
fi

echo "load: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
printf '%6s %8s %10s %10s %10s\n' kbit/s threads seconds "x 1 thread" "peak KiB"
for kbps in 32 128; do
  one=
  for threads in 1 2 4 8 "$(nproc)"; do
    best=999999 peak=0
    for ((i = 0; i < runs; i++)); do
      /usr/bin/time -f '%e %M' -o "$work/time.txt" \
        "$convert" --threads "$threads" "$wav" "$work/out.mp3" "$kbps"
      read -r secs kib <"$work/time.txt"
      best=$(awk -v a="$secs" -v b="$best" 'BEGIN { print (a < b) ? a : b }')
      ((kib > peak)) && peak=$kib
    done
    if [[ $threads == 1 ]]; then
      one=$best
      cp "$work/out.mp3" "$work/one.mp3"
    elif ! cmp -s "$work/out.mp3" "$work/one.mp3"; then
      echo "error: $threads threads gave other bytes than one" >&2
      exit 1
    fi
    printf '%6d %8d %10.2f %10.2f %10d\n' "$kbps" "$threads" "$best" \
      "$(awk -v a="$best" -v b="$one" 'BEGIN { print a / b }')" "$peak"
  done
done
