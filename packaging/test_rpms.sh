#!/usr/bin/env bash
# Tests each rpm that build_packages.sh made: rpmlint, failing on any
# warning (with the answers of packaging/rpmlint.toml); its files those of
# the static archive it was made from; installed into a scratch root of its
# own, verified (rpm -V), the installed files the archive's bytes, the
# bundled example converted (another architecture's under qemu-user),
# removed (rpm -e), and nothing of it left behind.
#
#   packaging/test_rpms.sh OUT_DIR [NAME ...]    NAME: x86_64, aarch64, ...
set -euo pipefail
source "$(dirname "$0")/release.sh"
out=$(cd "$1" && pwd)
shift
names=("$@")
[ ${#names[@]} -gt 0 ] || names=("${release_static[@]}")
example=$release_src/examples/firmware.hex
rpms=()
for name in "${names[@]}"; do
  rpms+=("$out/quarnel-$release_version-1.$(release_static_rpm "$name").rpm")
done
# Any warning fails, on every architecture.
rpmlint --strict -c "$release_src/packaging/rpmlint.toml" "${rpms[@]}" || fail "rpmlint"

# What the example gives natively, for every architecture to match.
reference=$(mktemp)
tar -xzOf "$out/quarnel-$release_version-linux-x86_64.tar.gz" \
  "quarnel-$release_version-linux-x86_64/bin/quarnel" >"$reference.bin"
chmod +x "$reference.bin"
"$reference.bin" "$example" screen >"$reference"

for index in "${!names[@]}"; do
  name=${names[index]} rpm=${rpms[index]}
  root=$out/rpm-root-$name
  in_root=(--root "$root" --dbpath /var/lib/rpm)
  rm -rf "$root" "$root.archive"
  mkdir -p "$root" "$root.archive"
  echo "== $(basename "$rpm"): the archive's files, installed in a scratch root, verified, removed"
  # The files of the archive under /usr, and quarnel's document folders: no
  # more, no fewer.
  archive=$out/quarnel-$release_version-linux-$name.tar.gz
  top=quarnel-$release_version-linux-$name
  wanted=$(tar -tzf "$archive" |
    sed -n -e "s|^$top/\(.*[^/]\)\$|/usr/\1|p" -e "s|^$top/\(share/doc/quarnel.*\)/\$|/usr/\1|p" | sort)
  listed=$(rpm -qlp "$rpm" | sort)
  [ "$listed" = "$wanted" ] ||
    fail "$name: the rpm's files differ from the archive's: $(diff <(echo "$wanted") <(echo "$listed") | tr '\n' ' ')"
  rpm "${in_root[@]}" --initdb
  rpm "${in_root[@]}" -i --nodeps --ignorearch "$rpm"
  rpm "${in_root[@]}" -V quarnel || fail "$name: rpm -V"
  # Installed, they are the archive's bytes, whose program the static
  # downloads' stage has run end to end: the suite is not run again.
  tar -xzf "$archive" -C "$root.archive" --strip-components=1
  diff -r "$root.archive" "$root/usr" || fail "$name: the installed files are not the archive's"
  rm -rf "$root.archive"
  command=("$root/usr/bin/quarnel")
  if [ "$name" != x86_64 ]; then
    command=("$(release_emulator "$(release_static_debian "$name")")" "${command[@]}")
  fi
  "${command[@]}" "$root/usr/share/doc/quarnel/examples/firmware.hex" screen |
    cmp - "$reference" || fail "$name: other bytes for the example"
  rpm "${in_root[@]}" -e quarnel || fail "$name: rpm -e"
  left=$(find "$root" -mindepth 1 ! -type d ! -path "$root/var/lib/rpm*")
  [ -z "$left" ] || fail "$name: left behind: $left"
  [ -z "$(find "$root" -name 'quarnel*')" ] || fail "$name: left behind: $(find "$root" -name 'quarnel*')"
done
rm -f "$reference" "$reference.bin"
exit $status
