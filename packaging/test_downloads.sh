#!/usr/bin/env bash
# Tests each static Linux download that build_packages.sh made. Its program
# must need no library at all: it has no interpreter and no needed library,
# and it converts the bundled example in a root that holds nothing but the
# program, the example and, for another architecture, the emulator (itself
# static). Then the end-to-end suite runs on it, another architecture's
# under qemu-user without any library root. Root (or user namespaces) for
# the chroot.
#
#   packaging/test_downloads.sh OUT_DIR [NAME ...]    NAME: x86_64, aarch64, ...
set -euo pipefail
source "$(dirname "$0")/release.sh"
out=$(cd "$1" && pwd)
shift
names=("$@")
[ ${#names[@]} -gt 0 ] || names=("${release_static[@]}")
example=$release_src/examples/firmware.hex
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}
# The program of a download, unpacked into OUT_DIR/unpacked-linux-NAME.
unpack() {
  local archive=quarnel-$release_version-linux-$1 unpacked=$out/unpacked-linux-$1
  rm -rf "$unpacked"
  mkdir -p "$unpacked"
  tar -xzf "$out/$archive.tar.gz" -C "$unpacked"
  echo "$unpacked/$archive/bin/quarnel"
}
# Every architecture's program gives the bytes this machine's gives.
native=$(unpack x86_64)
reference=$out/example-x86_64.txt
"$native" "$example" screen >"$reference"
for name in "${names[@]}"; do
  if [ "$name" = x86_64 ]; then program=$native; else program=$(unpack "$name"); fi
  echo "== linux-$name: static, alone in an empty root, end to end"
  headers=$(readelf -lW "$program")
  if grep -q "program interpreter" <<<"$headers"; then fail "$name: has an interpreter"; fi
  if readelf -dW "$program" | grep -q "(NEEDED)"; then fail "$name: needs a library"; fi

  root=$out/root-linux-$name
  rm -rf "$root"
  mkdir -p "$root"
  cp "$program" "$root/quarnel"
  cp "$example" "$root/firmware.hex"
  emulator=()
  runner=()
  if [ "$name" != x86_64 ]; then
    qemu=$(release_emulator "$(release_static_debian "$name")")
    cp "$(command -v "$qemu")" "$root/emulator"
    emulator=(/emulator)
    runner=(--runner "$qemu" --emulated)
  fi
  jail=(chroot)
  [ "$(id -u)" -eq 0 ] || jail=(unshare -r chroot)
  if ! "${jail[@]}" "$root" "${emulator[@]}" /quarnel /firmware.hex screen >"$root.txt"; then
    fail "$name: did not run alone"
  fi
  cmp "$reference" "$root.txt" || fail "$name: other bytes for the example"
  env -u QEMU_LD_PREFIX python3 "$release_src/tests/e2e/run_e2e.py" \
    --binary "$program" "${runner[@]}" --quiet || status=1
done
exit $status
