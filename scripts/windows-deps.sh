#!/usr/bin/env bash
# The libraries of the Windows build (libshine, libmpg123, TagLib) from Debian's source packages, pinned
# by cmake/windows/sources.lock.
#   scripts/windows-deps.sh fetch         download the source packages into the cache and verify
#   scripts/windows-deps.sh build PREFIX  unpack, patch and cross-build them as DLLs into PREFIX
#                                         (nothing to do when PREFIX holds this very build)
# The cache is $CORVANE_CACHE (default ${XDG_CACHE_HOME:-~/.cache}/corvane).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
lock="$repo/cmake/windows/sources.lock"
cache=${CORVANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane}
sources="$cache/windows-sources"

die() { echo "windows-deps: $*" >&2; exit 1; }

# Lines "package version dsc-sha256" of the lock file.
packages() { grep -v '^\s*#' "$lock" | grep -v '^\s*$'; }

dsc_name() { echo "${1}_${2#*:}.dsc"; }

# Verifies a downloaded package: the .dsc against the pin, then every file the .dsc names against
# the .dsc. The archive may lack an upstream signature (.asc) that the .dsc lists; it is not used
# here, so its absence is noted and passed over.
verify() {
    local name=$1 version=$2 pin=$3 dsc
    dsc="$sources/$(dsc_name "$name" "$version")"
    [[ -f "$dsc" ]] || die "$dsc is missing; run: scripts/setup.sh --windows"
    echo "$pin  $dsc" | sha256sum --quiet -c - ||
        die "$dsc does not match its pinned checksum in $lock"
    local sum size file
    while read -r sum size file; do
        if [[ ! -f "$sources/$file" ]]; then
            [[ "$file" == *.asc ]] && { echo "note: $file not served by the archive; not needed"; continue; }
            die "$sources/$file is missing; run: scripts/setup.sh --windows"
        fi
        echo "$sum  $sources/$file" | sha256sum --quiet -c - || die "$file does not match $dsc"
    done < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/{/^ /p}' "$dsc")
}

fetch() {
    mkdir -p "$sources"
    local name version pin
    while read -r name version pin; do
        if ! (verify "$name" "$version" "$pin") >/dev/null 2>&1; then
            # apt-get fails the whole download when one file answers 404 (mpg123's .asc); the
            # files it did get are checked below, so its status is not the judge.
            (cd "$sources" && apt-get source --download-only "$name=$version") || true
        fi
        verify "$name" "$version" "$pin"
    done < <(packages)
}

# Unpacks a verified package into $2 and applies its Debian patches in series order.
unpack() {
    local dsc=$1 into=$2 file
    rm -rf "$into" && mkdir -p "$into"
    for file in $(sed -n '/^Checksums-Sha256:/,/^[^ ]/{/^ /p}' "$dsc" | awk '{print $3}'); do
        case "$file" in
            *.asc) ;;
            *.orig.tar.*) tar xf "$sources/$file" -C "$into" --strip-components=1 ;;
            *.debian.tar.*) tar xf "$sources/$file" -C "$into" ;;
        esac
    done
    if [[ -f "$into/debian/patches/series" ]]; then
        local patch
        while read -r patch; do
            [[ -z "$patch" || "$patch" == \#* ]] && continue
            patch -d "$into" -p1 -s --no-backup-if-mismatch < "$into/debian/patches/$patch"
        done < "$into/debian/patches/series"
    fi
}

build() {
    local prefix=$1
    local toolchain="$repo/cmake/windows/mingw-w64-x86_64.cmake"
    local stamp="$prefix/.corvane-deps"
    local key
    key=$(cat "$lock" "$toolchain" "$repo/cmake/windows/shine/CMakeLists.txt" "$0" | sha256sum | cut -d' ' -f1)
    if [[ -f "$stamp" && "$(cat "$stamp")" == "$key" ]]; then
        return 0
    fi
    local name version pin
    while read -r name version pin; do verify "$name" "$version" "$pin" >/dev/null; done < <(packages)

    local work="$prefix.work"
    rm -rf "$prefix" "$work"
    mkdir -p "$work"
    local common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
                  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=ON)
    while read -r name version pin; do
        unpack "$sources/$(dsc_name "$name" "$version")" "$work/$name"
        case "$name" in
            shine)
                cp "$repo/cmake/windows/shine/CMakeLists.txt" "$work/shine/CMakeLists.txt"
                cmake -S "$work/shine" -B "$work/shine-build" "${common[@]}" >/dev/null ;;
            mpg123)
                cmake -S "$work/mpg123/ports/cmake" -B "$work/mpg123-build" "${common[@]}" \
                    -DBUILD_LIBOUT123=OFF -DBUILD_PROGRAMS=OFF >/dev/null ;;
            taglib)
                # Debian's first patch takes utf8cpp from the system's headers as <utf8/...>;
                # here the copy inside the package stands in for them under that name. The C++
                # runtime is linked into the DLL, as into the programs.
                mkdir -p "$work/taglib-utf8/utf8"
                cp "$work/taglib/3rdparty/utf8-cpp/"*.h "$work/taglib-utf8/utf8/"
                cmake -S "$work/taglib" -B "$work/taglib-build" "${common[@]}" \
                    -DBUILD_BINDINGS=OFF -DBUILD_TESTING=OFF -DWITH_ZLIB=OFF \
                    -DCMAKE_CXX_FLAGS="-I$work/taglib-utf8" -DCMAKE_SHARED_LINKER_FLAGS=-static \
                    >/dev/null ;;
            *) die "no build recipe for $name" ;;
        esac
        cmake --build "$work/$name-build" --parallel "${CORVANE_JOBS:-4}" >/dev/null
        cmake --install "$work/$name-build" >/dev/null
        mkdir -p "$prefix/licences"
        cp "$work/$name/debian/copyright" "$prefix/licences/$name.copyright"
        [[ -f "$work/$name/COPYING" ]] && cp "$work/$name/COPYING" "$prefix/licences/$name.COPYING"
        [[ -f "$work/$name/COPYING.LGPL" ]] && cp "$work/$name/COPYING.LGPL" "$prefix/licences/$name.COPYING"
    done < <(packages)
    rm -rf "$work"
    echo "$key" > "$stamp"
}

case "${1:-}" in
    fetch) fetch ;;
    build) [[ $# -eq 2 ]] || die "usage: $0 build PREFIX"; build "$2" ;;
    *) echo "usage: $0 fetch | build PREFIX" >&2; exit 2 ;;
esac
