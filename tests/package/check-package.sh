#!/usr/bin/env bash
# Makes the Debian package from a configured and built tree, installs it with dpkg into an empty
# root and checks what a desktop needs of it: the programs, icons, desktop entry, AppStream
# metadata and manual pages; lintian (no errors), desktop-file-validate, appstreamcli.
#   check-package.sh CPACK_CONFIG VERSION INSTALL_STRIP(ON|OFF)
set -euo pipefail
config=$1
version=$2
install_strip=$3
id=org.corvane.Corvane
# dpkg looks for ldconfig and friends on the PATH, which may lack the sbin folders.
export PATH=$PATH:/usr/sbin:/sbin

for tool in cmake cpack dpkg dpkg-deb lintian desktop-file-validate appstreamcli file man ldd; do
  if ! command -v "$tool" >/dev/null; then
    echo "error: $tool is missing; scripts/setup.sh installs it" >&2
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A fresh output folder, so that a package left from an earlier build is never the one checked.
if ! cpack --config "$config" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  exit 1
fi
debs=("$work"/out/*.deb)
if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} ]]; then
  echo "error: cpack made ${#debs[@]} packages: ${debs[*]}" >&2
  exit 1
fi
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[[ $(basename "$deb") == "corvane_${version}_${arch}.deb" ]] || fail "file name $(basename "$deb")"

echo "== control"
dpkg-deb --field "$deb" Package Version Architecture Section Depends Recommends
[[ $(dpkg-deb --field "$deb" Version) == "$version" ]] || fail "Version is not $version"
depends=$(dpkg-deb --field "$deb" Depends)
# The libraries the programs link (found by dpkg-shlibdeps) and what they load by name.
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libasound2 libshine3 \
  libmpg123-0 fonts-liberation libasound2-plugins; do
  [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] ||
    fail "Depends lacks $package"
done

echo "== installed into an empty root"
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The empty root has none of the dependencies; the running system has them.
if ! dpkg --root="$root" --log=/dev/null --force-depends --force-not-root -i "$deb" \
  >"$work/dpkg.log" 2>&1; then
  cat "$work/dpkg.log" >&2
  exit 1
fi
dpkg --root="$root" --listfiles corvane | sort >"$work/files"
sizes=(16 22 24 32 48 64 128 256)
expected=(
  /usr/bin/corvane
  /usr/bin/corvane-convert
  "/usr/share/applications/$id.desktop"
  "/usr/share/metainfo/$id.metainfo.xml"
  /usr/share/icons/hicolor/scalable/apps/corvane.svg
  /usr/share/man/man1/corvane.1.gz
  /usr/share/man/man1/corvane-convert.1.gz
  /usr/share/doc/corvane/copyright
  /usr/share/doc/corvane/changelog.gz
)
for size in "${sizes[@]}"; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/corvane.png")
done
for path in "${expected[@]}"; do
  grep -qxF "$path" "$work/files" || fail "not in the package: $path"
  [[ -f $root$path ]] || fail "not installed: $path"
done
stray=$(grep -v -E '^/(\.|usr|usr/bin(/.*)?|usr/share(/.*)?)$' "$work/files" || true)
[[ -z $stray ]] || fail "outside /usr/bin and /usr/share: $stray"

for program in corvane corvane-convert; do
  description=$(file -b "$root/usr/bin/$program")
  [[ $description == ELF*", stripped"* ]] || fail "$program: not a stripped ELF file: $description"
done
if ldd "$root/usr/bin/corvane" | grep 'not found'; then fail "corvane lacks libraries"; fi
# The installed converter runs: no arguments is wrong usage (exit 2).
status=0
"$root/usr/bin/corvane-convert" >/dev/null 2>"$work/usage" || status=$?
if [[ $status -ne 2 ]] || ! grep -q '^usage: corvane-convert \[--threads N\] WAV MP3 \[KBPS\]' "$work/usage"; then
  fail "installed corvane-convert: exit $status, $(head -1 "$work/usage")"
fi

for size in "${sizes[@]}"; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/corvane.png
  [[ $(file -b "$png") == "PNG image data, $size x $size, 8-bit/color RGBA"* ]] ||
    fail "icon ${size}x${size}: $(file -b "$png")"
done
[[ $(file -b "$root/usr/share/icons/hicolor/scalable/apps/corvane.svg") == SVG* ]] ||
  fail "the scalable icon is not SVG"

for page in corvane corvane-convert; do
  warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" \
    2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "manual page $page: $warnings"
done

# A plain install strips the programs too, unless the build was told not to.
if [[ $install_strip == ON ]]; then
  cmake --install "$(dirname "$config")" --prefix "$work/plain" >/dev/null
  for program in corvane corvane-convert; do
    [[ $(file -b "$work/plain/bin/$program") == *", stripped"* ]] ||
      fail "cmake --install leaves $program unstripped"
  done
fi

echo "== desktop entry and AppStream metadata"
desktop=$root/usr/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
# The menu starts the packaged program with the packaged icon.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[[ -x $root/usr/bin/${exec_line%% *} ]] || fail "Exec=$exec_line is not a packaged program"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[[ -f $root/usr/share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "Icon=$icon is not packaged"
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
# The tree check also finds the desktop entry that the metadata names as its launchable.
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
# The newest release of the metadata and of the changelog is this version.
release=$(grep -m1 -o '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)
[[ $release == "$version" ]] || fail "newest metainfo release $release, not $version"
changelog=$(zcat "$root/usr/share/doc/corvane/changelog.gz" | head -1)
[[ $changelog == "corvane ($version) "* ]] || fail "newest changelog entry: $changelog"

echo "== lintian"
start=$SECONDS
# As root lintian warns that it should not run as root; that line is noise here.
lintian --fail-on error --display-level '>=info' "$deb" 2> >(grep -v 'root privileges' >&2) ||
  fail "lintian reports errors"
echo "lintian took $((SECONDS - start)) s"

if [[ $failures -ne 0 ]]; then
  echo "$failures checks failed" >&2
  exit 1
fi
echo "package $(basename "$deb") passed"
