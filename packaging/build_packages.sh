#!/usr/bin/env bash
# Builds every release package of the source tree this script lies in:
#
#   packaging/build_packages.sh OUT_DIR [ARCH ...]
#
# OUT_DIR gets the Debian source package (quarnel_VERSION.dsc and
# quarnel_VERSION.tar.xz), quarnel_VERSION_ARCH.deb for each ARCH (amd64,
# arm64, armhf, i386 and s390x unless named), and quarnel-VERSION-win32.zip
# and quarnel-VERSION-win64.zip, with the build trees beside them. Each
# .deb is built from the source package with dpkg-buildpackage; one for
# another architecture is cross-built with Debian's cross compilers, and its
# tests run under qemu-user when it is installed (see debian/rules).
# QUARNEL_DEB_OPTIONS is passed as DEB_BUILD_OPTIONS (nocheck skips the
# tests). SOURCE_DATE_EPOCH, when unset, is the time of the last commit: the
# same commit gives the same bytes wherever it is built.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
shift
arches=("$@")
[ ${#arches[@]} -gt 0 ] || arches=(amd64 arm64 armhf i386 s390x)
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH
version=$(sed -n 's/^project(quarnel VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
if ! head -1 "$src/debian/changelog" | grep -q "^quarnel ($version)"; then
  echo "debian/changelog does not start with version $version" >&2
  exit 1
fi

# The source package, from the files git tracks (or, outside a checkout,
# every file but the build trees).
rm -rf "$out/source"
mkdir -p "$out/source/quarnel-$version"
if git -C "$src" rev-parse --show-toplevel >/dev/null 2>&1; then
  (cd "$src" && git ls-files -z | tar --null -T - -cf -)
else
  (cd "$src" && tar --exclude=./build --exclude=./.git -cf - .)
fi | tar -xf - -C "$out/source/quarnel-$version"
# Every file as old as the commit, so that no checkout's times reach a
# package.
find "$out/source/quarnel-$version" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$out/source" && dpkg-source -b "quarnel-$version" >/dev/null)
cp "$out/source/quarnel_$version.dsc" "$out/source/quarnel_$version.tar.xz" "$out/"

for arch in "${arches[@]}"; do
  tree=$out/build-deb-$arch
  rm -rf "$tree"
  mkdir -p "$tree"
  (cd "$tree" && dpkg-source -x "$out/quarnel_$version.dsc" quarnel >/dev/null)
  (cd "$tree/quarnel" &&
    DEB_BUILD_OPTIONS="${QUARNEL_DEB_OPTIONS:-}" \
      dpkg-buildpackage -a"$arch" -b -us -uc >"$tree/build.log" 2>&1) || {
    tail -60 "$tree/build.log" >&2
    echo "the $arch package failed to build: $tree/build.log" >&2
    exit 1
  }
  cp "$tree/quarnel_${version}_$arch.deb" "$out/"
done

for processor in i686 x86_64; do
  cmake -S "$src" -B "$out/build-$processor" \
    --toolchain "$src/cmake/mingw-$processor.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DQUARNEL_TESTS=OFF >/dev/null
  cmake --build "$out/build-$processor" --target zip -j2 >/dev/null
  cp "$out"/build-$processor/quarnel-*-win*.zip "$out/"
done
ls "$out"/*.dsc "$out"/*.tar.xz "$out"/*.deb "$out"/*.zip
