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
