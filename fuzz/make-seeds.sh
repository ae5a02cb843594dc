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
