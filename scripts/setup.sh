#!/usr/bin/env bash
# Installs the Debian packages that Corvane needs to build, run, test and package.
# Fast when everything is present: it only calls apt-get for what is missing.
#   scripts/setup.sh            build, run and test packages
#   scripts/setup.sh --fuzz     also clang's libFuzzer
#   scripts/setup.sh --bench    also the encoders the benchmark scripts compare against
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config git
  qt6-base-dev libgl-dev
  libasound2-dev libasound2-plugins libpulse-dev
  libshine-dev libmpg123-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation
  pulseaudio pulseaudio-utils
  librsvg2-bin
  dpkg-dev lintian desktop-file-utils appstream file man-db
)
for arg in "$@"; do
  case "$arg" in
    --fuzz) packages+=(clang-14 libfuzzer-14-dev libclang-rt-14-dev) ;;
    --bench) packages+=(ffmpeg lame time) ;;
    *) echo "usage: $0 [--fuzz] [--bench]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
  [[ "$status" == ii* ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "error: not root and no sudo; install as root: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
