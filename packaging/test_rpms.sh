#!/usr/bin/env bash
# Tests each rpm that build_packages.sh made: rpmlint, failing on any
# warning (with the answers of packaging/rpmlint.toml), then installed into a scratch root of its own,
# verified (rpm -V), the bundled example converted and the end-to-end suite
# run on the installed program (another architecture's under qemu-user),
# removed (rpm -e), and nothing of it left behind. The suites run side by
# side.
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

pids=()
for index in "${!names[@]}"; do
  name=${names[index]} rpm=${rpms[index]}
  root=$out/rpm-root-$name
  in_root=(--root "$root" --dbpath /var/lib/rpm)
  rm -rf "$root"
  mkdir -p "$root"
  echo "== $(basename "$rpm"): installed in a scratch root, verified, end to end, removed"
  rpm "${in_root[@]}" --initdb
  rpm "${in_root[@]}" -i --nodeps --ignorearch "$rpm"
  rpm "${in_root[@]}" -V quarnel || fail "$name: rpm -V"
  program=$root/usr/bin/quarnel
  runner=()
  command=("$program")
  if [ "$name" != x86_64 ]; then
    qemu=$(release_emulator "$(release_static_debian "$name")")
    runner=(--runner "$qemu" --emulated)
    command=("$qemu" "$program")
  fi
  "${command[@]}" "$root/usr/share/doc/quarnel/examples/firmware.hex" screen |
    cmp - "$reference" || fail "$name: other bytes for the example"
  for file in /usr/share/man/man1/quarnel.1.gz /usr/share/licenses/quarnel/LICENSE \
      /usr/share/doc/quarnel/README.md /usr/share/bash-completion/completions/quarnel \
      /usr/share/zsh/site-functions/_quarnel /usr/share/fish/vendor_completions.d/quarnel.fish; do
    [ -f "$root$file" ] || fail "$name: no $file"
  done
  env -u QEMU_LD_PREFIX python3 "$release_src/tests/e2e/run_e2e.py" \
    --binary "$program" "${runner[@]}" --quiet >"$root.e2e.log" 2>&1 &
  pids+=($!)
done
for index in "${!names[@]}"; do
  name=${names[index]} root=$out/rpm-root-$name
  wait "${pids[index]}" || fail "$name: end to end"
  tail -1 "$root.e2e.log"
  grep -E "^(FAIL|skip)" "$root.e2e.log" || true
  in_root=(--root "$root" --dbpath /var/lib/rpm)
  rpm "${in_root[@]}" -e quarnel || fail "$name: rpm -e"
  left=$(find "$root" -mindepth 1 ! -type d ! -path "$root/var/lib/rpm*")
  [ -z "$left" ] || fail "$name: left behind: $left"
  [ -z "$(find "$root" -name 'quarnel*')" ] || fail "$name: left behind: $(find "$root" -name 'quarnel*')"
done
rm -f "$reference" "$reference.bin"
exit $status
