#!/usr/bin/env bash
# Checks that the release packages are reproducible. The source package, the
# .debs, the static Linux archives, the web page and the npm package are
# built once more,
# without their tests, from a copy of the tree in another directory, and
# compared byte for byte with a first build (build_packages.sh OUT_DIR); skipping the
# tests must change no byte. Each Windows zip and installer of OUT_DIR is
# compared with the one in another build tree of the same commit, such as a
# mingw preset's, whose program the tests ran on (build its zip and msi
# targets first).
#
#   packaging/check_reproducible.sh OUT_DIR WORK_DIR WINDOWS_TREE ...
#   packaging/check_reproducible.sh --build WORK_DIR
#   packaging/check_reproducible.sh --compare OUT_DIR WORK_DIR WINDOWS_TREE ...
#
# --build makes the second build alone, which needs no first one (CI makes
# the two side by side); --compare compares a second build made so.
# Leaves WORK_DIR/elsewhere/out, and prints the checksums.
set -euo pipefail
source "$(dirname "$0")/release.sh"
mode=both
case ${1:-} in --build | --compare) mode=${1#--}; shift ;; esac
if [ $mode = build ]; then
  work=$1
  shift
else
  out=$(cd "$1" && pwd)
  work=$2
  shift 2
fi
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$release_src" log -1 --format=%ct)
fi
export SOURCE_DATE_EPOCH
if [ $mode != compare ]; then
  rm -rf "$work"
  mkdir -p "$work/elsewhere/src"
  (cd "$release_src" && git ls-files -z | tar --null -T - -cf -) |
    tar -xf - -C "$work/elsewhere/src"
  QUARNEL_DEB_OPTIONS=nocheck \
    "$work/elsewhere/src/packaging/build_packages.sh" "$work/elsewhere/out" \
    "${release_debian[@]}" "${release_static[@]/#/linux-}" web >/dev/null
fi
[ $mode != build ] || exit 0

status=0
same() {
  local first second
  first=$(cd "$(dirname "$1")" && sha256sum "$(basename "$1")")
  second=$(cd "$(dirname "$2")" && sha256sum "$(basename "$2")" 2>&1 || true)
  echo "$first"
  if [ "$first" != "$second" ]; then
    echo "differs: $2: $second" >&2
    status=1
  fi
}
v=$release_version
for file in "quarnel_$v.dsc" "quarnel_$v.tar.xz"; do
  same "$out/$file" "$work/elsewhere/out/$file"
done
for arch in "${release_debian[@]}"; do
  same "$out/quarnel_${v}_$arch.deb" "$work/elsewhere/out/quarnel_${v}_$arch.deb"
done
for name in "${release_static[@]}"; do
  same "$out/quarnel-$v-linux-$name.tar.gz" "$work/elsewhere/out/quarnel-$v-linux-$name.tar.gz"
done
same "$out/quarnel-$v-web.html" "$work/elsewhere/out/quarnel-$v-web.html"
same "$out/quarnel-$v.tgz" "$work/elsewhere/out/quarnel-$v.tgz"
[ $# -gt 0 ] || { echo "no Windows build tree to compare with" >&2; exit 2; }
for tree in "$@"; do
  for file in $(cd "$tree" && ls quarnel-"$v"-win*.zip quarnel-"$v"-win*.msi); do
    same "$out/$file" "$tree/$file"
  done
done
exit $status
