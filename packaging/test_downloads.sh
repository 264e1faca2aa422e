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
# The program of a download, unpacked into OUT_DIR/unpacked-linux-NAME.
unpack() {
  local archive=quarnel-$release_version-linux-$1 unpacked=$out/unpacked-linux-$1
  rm -rf "$unpacked"
  mkdir -p "$unpacked"
  tar -xzf "$out/$archive.tar.gz" -C "$unpacked"
  echo "$unpacked/$archive/bin/quarnel"
}
# The README's install command, as a user without privileges runs it in a
# home that holds nothing yet: the program lands in ~/.local/bin and
# converts, the documents in ~/.local/share/doc/quarnel, nothing at the top.
readme_install() {
  local command scratch home
  command=$(grep -o '`mkdir -p ~/.local && tar -xzf [^`]*`' "$release_src/README.md" | tr -d '`')
  [ -n "$command" ] || { fail "README: no install command for the static archive"; return; }
  scratch=$(mktemp -d)
  home=$scratch/home
  mkdir "$home"
  cp "$out/quarnel-$release_version-linux-x86_64.tar.gz" "$example" "$scratch/"
  chmod 755 "$scratch"
  chown 65534:65534 "$home"
  echo "== the README's install command, as nobody in an empty home: $command"
  if ! setpriv --reuid=65534 --regid=65534 --clear-groups \
      env -i HOME="$home" PATH=/usr/bin:/bin bash -c "cd '$scratch' && $command"; then
    fail "README's install command failed"
  fi
  local top
  top=$(cd "$home/.local" 2>/dev/null && ls -A | tr '\n' ' ')
  [ "$top" = "bin share " ] || fail "README's install command left '$top' in ~/.local"
  [ -f "$home/.local/share/doc/quarnel/README.md" ] || fail "no README.md in share/doc/quarnel"
  "$home/.local/bin/quarnel" "$example" screen | cmp - "$reference" ||
    fail "the installed program gives other bytes for the example"
  rm -rf "$scratch"
}

# Every architecture's program gives the bytes this machine's gives.
native=$(unpack x86_64)
reference=$out/example-x86_64.txt
"$native" "$example" screen >"$reference"
if [ "$(id -u)" -eq 0 ]; then readme_install; else echo "skip: the README's install command needs root to run as nobody"; fi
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
  # quarnel-map beside it, as static.
  map_program=$(dirname "$program")/quarnel-map
  if readelf -lW "$map_program" | grep -q "program interpreter"; then fail "$name: quarnel-map has an interpreter"; fi
  map_runner=()
  [ "$name" = x86_64 ] || map_runner=(--runner "$qemu")
  env -u QEMU_LD_PREFIX python3 "$release_src/tests/e2e/map_command_test.py" \
    --binary "$map_program" "${map_runner[@]}" || status=1
done
exit $status
