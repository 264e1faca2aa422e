#!/usr/bin/env bash
# Runs the end-to-end suites on the programs of each foreign Debian package
# that build_packages.sh made, as its autopkgtest would on its own machine:
# unpacked, not installed, under qemu-user with that architecture's
# libraries (cases that cannot mean the same there are skipped by name).
# This machine's own package is tested installed, by autopkgtest.
#
#   packaging/test_packages.sh OUT_DIR [ARCH ...]
set -euo pipefail
source "$(dirname "$0")/release.sh"
out=$(cd "$1" && pwd)
shift
arches=("$@")
[ ${#arches[@]} -gt 0 ] || arches=("${release_foreign[@]}")
status=0
for arch in "${arches[@]}"; do
  root=$out/unpacked-$arch
  rm -rf "$root"
  dpkg-deb -x "$out/quarnel_${release_version}_$arch.deb" "$root"
  echo "== $arch: the packaged program, end to end"
  QEMU_LD_PREFIX=$(release_library_root "$arch") \
    python3 "$release_src/tests/e2e/run_e2e.py" --binary "$root/usr/bin/quarnel" \
    --runner "$(release_emulator "$arch")" --emulated --quiet || status=1
  QEMU_LD_PREFIX=$(release_library_root "$arch") \
    python3 "$release_src/tests/e2e/map_command_test.py" --binary "$root/usr/bin/quarnel-map" \
    --runner "$(release_emulator "$arch")" || status=1
done
exit $status
