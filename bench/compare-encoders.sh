#!/usr/bin/env bash
# Times corvane-convert against ffmpeg with the same encoder (libshine) and against lame, on the
# same WAV file (300 seconds of 16-bit mono at 44,100 Hz, the longest recording), at 32 kbit/s
# single channel. Prints the best of several runs, the ratio to corvane-convert, and the peak
# memory of each on a 30-second and a 300-second file (flat for a streaming converter).
#   bench/compare-encoders.sh [BUILD_DIR] [RUNS]
# Needs ffmpeg, lame and GNU time: scripts/setup.sh --bench installs them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-3}
convert=$build/src/conversion/corvane-convert
[[ -x "$convert" ]] || { echo "error: $convert not built" >&2; exit 1; }
for tool in ffmpeg lame /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "error: $tool missing (scripts/setup.sh --bench)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_wav() { # seconds file
  ffmpeg -nostdin -loglevel error -y -f lavfi \
    -i "aevalsrc=exprs='0.25*sin(2*PI*220*t)+0.12*sin(2*PI*1870*t)+0.03*(2*random(0)-1)':d=$1:s=44100" \
    -ac 1 -c:a pcm_s16le -bitexact "$2"
}
make_wav 300 "$work/long.wav"
make_wav 30 "$work/short.wav"

# Runs a command under GNU time; prints "seconds peak_kib".
measure() {
  local report=$work/time.txt
  /usr/bin/time -v -o "$report" "$@" >/dev/null 2>"$work/stderr.txt" ||
    { echo "error: $* failed:" >&2; cat "$work/stderr.txt" >&2; exit 1; }
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0;
                                        for (i = 1; i <= n; i++) s = s * 60 + p[i]; t = s }
              /Maximum resident set size/ { m = $2 }
              END { printf "%.3f %d\n", t, m }' "$report"
}

run_tool() { # name wav mp3 -> command line
  case "$1" in
    corvane) echo "$convert $2 $3 32" ;;
    ffmpeg) echo "ffmpeg -nostdin -loglevel error -y -i $2 -c:a libshine -b:a 32k -ac 1 $3" ;;
    lame) echo "lame --quiet -b 32 -m m $2 $3" ;;
  esac
}

declare -A best peak_long peak_short
for tool in corvane ffmpeg lame; do
  best[$tool]=999999
  for ((i = 0; i < runs; i++)); do
    # shellcheck disable=SC2046
    read -r secs kib < <(measure $(run_tool "$tool" "$work/long.wav" "$work/long-$tool.mp3"))
    peak_long[$tool]=$kib
    best[$tool]=$(awk -v a="$secs" -v b="${best[$tool]}" 'BEGIN { print (a < b) ? a : b }')
  done
  # shellcheck disable=SC2046
  read -r _ kib < <(measure $(run_tool "$tool" "$work/short.wav" "$work/short-$tool.mp3"))
  peak_short[$tool]=$kib
done

echo "300 s of 16-bit mono at 44,100 Hz -> 32 kbit/s mono MP3, best of $runs runs"
printf '%-10s %10s %16s %14s %14s %12s\n' tool seconds "time/corvane" "peak KiB 30s" "peak KiB 300s" "mp3 bytes"
for tool in corvane ffmpeg lame; do
  printf '%-10s %10.3f %16.3f %14d %14d %12d\n' "$tool" "${best[$tool]}" \
    "$(awk -v a="${best[$tool]}" -v b="${best[corvane]}" 'BEGIN { print a / b }')" \
    "${peak_short[$tool]}" "${peak_long[$tool]}" "$(stat -c %s "$work/long-$tool.mp3")"
done
