#!/usr/bin/env bash
# Installs the Debian packages that Corvane needs to build, run, test and package.
# Fast when everything is present: it only calls apt-get for what is missing.
#   scripts/setup.sh            build, run and test packages
#   scripts/setup.sh --fuzz     also clang's libFuzzer
#   scripts/setup.sh --bench    also the encoders the benchmark scripts compare against, and the
#                               virtual display that bench/recording-cpu.sh shows the window on
#   scripts/setup.sh --windows  also the Windows cross-build, NSIS for the setup program and
#                               Wine, and Debian's source packages of libshine and libmpg123
#                               (the archive's source lines are added when missing)
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config git
  qt6-base-dev libgl-dev
  libasound2-dev libasound2-plugins libpulse-dev
  libshine-dev libmpg123-dev libtag1-dev
  libwebrtc-audio-processing-dev libsoxr-dev espeak-ng sox
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation
  pulseaudio pulseaudio-utils ffmpeg
  librsvg2-bin
  dpkg-dev lintian desktop-file-utils appstream file man-db
)
for arg in "$@"; do
  case "$arg" in
    --fuzz) packages+=(clang-14 libfuzzer-14-dev libclang-rt-14-dev) ;;
    --bench) packages+=(ffmpeg lame time xvfb xdotool python3-xlib) ;;
    --windows)
      windows=1
      packages+=(g++-mingw-w64-x86-64-posix nsis wine64 wine xvfb xdotool x11-apps zlib1g-dev
        zip patch xz-utils bzip2 python3) ;;
    *) echo "usage: $0 [--fuzz] [--bench] [--windows]" >&2; exit 2 ;;
  esac
done

windows=${windows:-0}
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

# Source lines that mirror the binary ones of Debian's archive, for `apt-get source`.
deb_src=/etc/apt/sources.list.d/corvane-deb-src.sources
if [[ $windows -eq 1 ]] && ! apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -qx Sources; then
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "Adding Debian's source lines ($deb_src)"
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$codename" "$codename" | "${sudo[@]}" tee "$deb_src" >/dev/null
  "${sudo[@]}" apt-get update -q
fi

fetch_windows_sources() {
  [[ $windows -eq 1 ]] && "$(dirname "$0")/windows-deps.sh" fetch
  return 0
}

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
  [[ "$status" == ii* ]] || missing+=("$p")
done
if [[ ${#missing[@]} -eq 0 ]]; then
  fetch_windows_sources
  exit 0
fi

echo "Installing: ${missing[*]}"
if [[ ${#sudo[@]} -gt 0 ]] && ! command -v sudo >/dev/null; then
  echo "error: not root and no sudo; install as root: ${missing[*]}" >&2
  exit 1
fi
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fetch_windows_sources
