#!/usr/bin/env bash
# Builds the three release packages of the source tree this script lies in:
#
#   packaging/build_packages.sh OUT_DIR
#
# OUT_DIR/quarnel_VERSION_amd64.deb, OUT_DIR/quarnel-VERSION-win32.zip and
# OUT_DIR/quarnel-VERSION-win64.zip, with the build trees beside them.
# SOURCE_DATE_EPOCH, when unset, is the time of the last commit: the same
# commit gives the same bytes wherever it is built.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH

cmake -S "$src" -B "$out/build-linux" -DCMAKE_BUILD_TYPE=Release \
  -DQUARNEL_TESTS=OFF >/dev/null
cmake --build "$out/build-linux" -j2 >/dev/null
(cd "$out/build-linux" && cpack -G DEB >/dev/null)
cp "$out"/build-linux/quarnel_*_amd64.deb "$out/"

for processor in i686 x86_64; do
  cmake -S "$src" -B "$out/build-$processor" \
    --toolchain "$src/cmake/mingw-$processor.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DQUARNEL_TESTS=OFF >/dev/null
  cmake --build "$out/build-$processor" --target zip -j2 >/dev/null
  cp "$out"/build-$processor/quarnel-*-win*.zip "$out/"
done
ls "$out"/*.deb "$out"/*.zip
