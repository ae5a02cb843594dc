#!/usr/bin/env bash
# Writes the seed corpus of every fuzz target into the folder given: valid files of each kind
# and the damaged forms that the tests use.
set -euo pipefail
out=$1
mkdir -p "$out"

# Little-endian integers as raw bytes.
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }
utf16() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE; }

# Settings.dat images: defaults, other bitrates, short, long, unterminated.
d="$out/fuzz_settings"; mkdir -p "$d"
{ le32 32; utf16 "corvane-seed/"; head -c $((400 - 26)) /dev/zero; } > "$d/defaults"
{ le32 128; utf16 "rec"; head -c 394 /dev/zero; } > "$d/relative-128"
{ le32 -5; } > "$d/four-bytes"
printf '\x20\x00' > "$d/two-bytes"
{ le32 100; for _ in $(seq 200); do printf 'a\x00'; done; } > "$d/unterminated"
{ le32 32; head -c 600 /dev/zero; } > "$d/long"

# List entries: 8 bytes of size, then the name bytes.
d="$out/fuzz_list_line"; mkdir -p "$d"
{ le32 480235; le32 0; printf '2016-05-17 14.05.09.mp3'; } > "$d/recording"
{ le32 0; le32 0; printf 'a.mp3'; } > "$d/empty-file"
{ le32 -1093812; le32 2; printf 'big.mp3'; } > "$d/eleven-digits"
{ le32 5; le32 0; printf 'bad\xff\xfe\x01name\n.mp3'; } > "$d/invalid-utf8"
{ le32 7; le32 0; printf '%0250d.mp3' 0; } > "$d/long-name"
{ le32 9; le32 0; printf '\xf0\x9f\x8e\xa4\xe9\x8c\xb2\xe9\x9f\xb3.mp3'; } > "$d/unicode"

# WAV files: valid ones and the damaged headers of the conversion tests; the first byte picks
# the bitrate.
d="$out/fuzz_wav_to_mp3"; mkdir -p "$d"
wav_header() { # tag channels rate bits riff wave fmt data
  printf '%s' "$5"; le32 1036; printf '%s' "$6"; printf '%s' "$7"; le32 16; le16 "$1"; le16 "$2"
  le32 "$3"; le32 $(($3 * $2 * $4 / 8)); le16 $(($2 * $4 / 8)); le16 "$4"; printf '%s' "$8"; le32 1000
}
samples() { head -c "$1" /dev/urandom; }
{ printf '\x00'; wav_header 1 1 44100 16 RIFF WAVE 'fmt ' data; samples 2400; } > "$d/valid-32"
{ printf '\x03'; wav_header 1 2 48000 16 RIFF WAVE 'fmt ' data; samples 4800; } > "$d/stereo-128"
{ printf '\x01'; wav_header 1 1 32000 16 RIFF WAVE 'fmt ' data; samples 3000; } > "$d/32000"
{ printf '\x00'; wav_header 1 1 44100 16 RIFF WAVE 'fmt ' data; } > "$d/no-samples"
# Long enough for the parallel path: several short segments.
{ printf '\x14'; wav_header 1 1 44100 16 RIFF WAVE 'fmt ' data; samples 9300; } > "$d/segments"
{ printf '\x53'; wav_header 1 2 48000 16 RIFF WAVE 'fmt ' data; samples 19001; } > "$d/segments-stereo"
{ printf '\x00'; printf 'RIFF\x00\x00'; } > "$d/too-short"
{ printf '\x00'; wav_header 1 1 44100 16 RIFX WAVE 'fmt ' data; samples 100; } > "$d/wrong-magic"
{ printf '\x00'; wav_header 3 1 44100 16 RIFF WAVE 'fmt ' data; samples 100; } > "$d/format-tag"
{ printf '\x00'; wav_header 1 1 44100 8 RIFF WAVE 'fmt ' data; samples 100; } > "$d/8-bit"
{ printf '\x00'; wav_header 1 3 44100 16 RIFF WAVE 'fmt ' data; samples 100; } > "$d/3-channels"
{ printf '\x00'; wav_header 1 1 22050 16 RIFF WAVE 'fmt ' data; samples 100; } > "$d/22050"
{ printf '\x07'; wav_header 1 1 44100 16 RIFF WAVE 'fmt ' data; samples 99; } > "$d/bitrate-0-odd"

# Leftover temporary WAV files: seconds, remainder and bitrate bytes, then the pattern.
d="$out/fuzz_wav_recovery"; mkdir -p "$d"
{ printf '\x02\x10\x00\x01'; head -c 44 /dev/zero; samples 500; } > "$d/two-seconds-zero-header"
{ printf '\x01\x00\x00\x00'; wav_header 1 1 44100 16 RIFF WAVE 'fmt ' data; samples 300; } > "$d/one-second-refused"
{ printf '\x00\x05\x00\x01'; samples 64; } > "$d/under-a-second"

# MP3 files for the chapter tag: bare frames (MPEG-1 Layer III, 32 kbit/s, mono, 104 bytes), and
# the same behind a small ID3v2.4 tag.
d="$out/fuzz_chapter_tag"; mkdir -p "$d"
frame() { printf '\xff\xfb\x10\xc4'; head -c 100 /dev/zero; }
{ frame; frame; frame; } > "$d/three-frames"
{ printf 'ID3\x04\x00\x00\x00\x00\x00\x0a'; head -c 10 /dev/zero; frame; frame; } > "$d/tagged"
