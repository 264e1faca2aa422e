#!/usr/bin/env bash
# Builds the release packages twice, from two copies of the source tree in
# different directories, and compares the bytes of the packages and of the
# programs in them. The first build runs the tests as build_packages.sh
# does; the second skips them (QUARNEL_DEB_OPTIONS=nocheck), which must
# change no byte.
#
#   packaging/check_reproducible.sh WORK_DIR [ARCH ...]
#
# Leaves WORK_DIR/a/out and WORK_DIR/b/elsewhere/out, and prints the
# checksums.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
work=$1
shift
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct)
fi
export SOURCE_DATE_EPOCH
rm -rf "$work"
trees=("$work/a" "$work/b/elsewhere")
checks=("${QUARNEL_DEB_OPTIONS:-}" nocheck)
for i in 0 1; do
  tree=${trees[$i]}
  mkdir -p "$tree/src"
  (cd "$src" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$tree/src"
  QUARNEL_DEB_OPTIONS=${checks[$i]} \
    "$tree/src/packaging/build_packages.sh" "$tree/out" "$@" >/dev/null
done
status=0
cd "${trees[0]}/out"
for file in quarnel_*.dsc quarnel_*.tar.xz quarnel_*_*.deb quarnel-*-win32.zip \
            quarnel-*-win64.zip build-i686/quarnel.exe build-x86_64/quarnel.exe; do
  first=$(cd "${trees[0]}/out" && sha256sum "$file")
  second=$(cd "${trees[1]}/out" && sha256sum "$file" 2>&1 || true)
  echo "$first"
  if [ "$first" != "$second" ]; then
    echo "differs: $second" >&2
    status=1
  fi
done
exit $status
