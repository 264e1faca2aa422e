#!/usr/bin/env bash
# Runs the end-to-end suite on the program of each Debian package that
# build_packages.sh made, as its autopkgtest would once it is installed:
# another architecture's program under qemu-user (cases that cannot mean
# the same there are skipped by name), this machine's own directly. Each
# package is unpacked, not installed.
#
#   packaging/test_packages.sh OUT_DIR [ARCH ...]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
out=$(cd "$1" && pwd)
shift
arches=("$@")
[ ${#arches[@]} -gt 0 ] || arches=(amd64 arm64 armhf i386 s390x)
version=$(sed -n 's/^project(quarnel VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
native=$(dpkg --print-architecture)
status=0
for arch in "${arches[@]}"; do
  root=$out/unpacked-$arch
  rm -rf "$root"
  dpkg-deb -x "$out/quarnel_${version}_$arch.deb" "$root"
  options=()
  if [ "$arch" != "$native" ]; then
    cpu=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_CPU 2>/dev/null)
    options=(--runner "qemu-${cpu/i686/i386}-static" --emulated)
  fi
  echo "== $arch: the packaged program, end to end"
  python3 "$src/tests/e2e/run_e2e.py" --binary "$root/usr/bin/quarnel" \
    "${options[@]}" | tail -1 || status=1
done
exit $status
