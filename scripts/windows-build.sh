#!/usr/bin/env bash
# Builds the Windows program with the mingw-w64 cross compiler: the programs and the DLLs they
# need in one folder, build-windows/program, a zip of it, build-windows/corvane-windows.zip, and
# the setup program that installs it, build-windows/corvane-<version>-setup.exe (NSIS).
# The first run also builds libshine and libmpg123 from Debian's source packages into the cache
# (about 20 s); later runs reuse them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --windows

build=${CORVANE_WINDOWS_BUILD_DIR:-$root/build-windows}
werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=$werror \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows/mingw-w64-x86_64.cmake"
cmake --build "$build" --parallel "$(nproc)"

# The zip holds the folder under the program's name; the debugging sections stay in the build.
stage="$build/zip/Corvane"
rm -rf "$build/zip" "$build/corvane-windows.zip"
mkdir -p "$stage"
cp -r "$build/program/." "$stage/"
x86_64-w64-mingw32-strip "$stage"/*.exe "$stage"/*.dll
(cd "$build/zip" && zip -qr "$build/corvane-windows.zip" Corvane)

# The setup program installs the zip's folder; its version is the project's.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
setup="$build/corvane-$version-setup.exe"
rm -f "$build"/corvane-*-setup.exe
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DPROGRAM="$stage" \
  -DICON="$build/resources/corvane.ico" -DOUTFILE="$setup" "$root/packaging/windows/corvane.nsi"
echo "Windows program: $build/program; zip: $build/corvane-windows.zip; setup program: $setup"
