#!/usr/bin/env bash
# Builds the Debian package of Corvane: a release build with Debian's hardening flags in
# build-package/ (no tests, no benchmarks), packed by CPack. Prints the package's path.
# Install it with: sudo apt install ./build-package/corvane_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

build=${CORVANE_PACKAGE_DIR:-$root/build-package}
# The flags Debian's own packages are built with (dpkg-buildflags), all hardening included.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCORVANE_BUILD_BENCH=OFF "-DCMAKE_CXX_FLAGS=$cxxflags" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" ${CORVANE_CMAKE_ARGS:-}
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
# Only this build's package stays, so the install line's wildcard names one file.
rm -f "$build"/corvane_*.deb
cpack --config "$build/CPackConfig.cmake" -B "$build"
ls "$build"/corvane_*.deb
