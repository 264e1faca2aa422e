#!/usr/bin/env bash
# Tests the npm package as its users meet it: packed twice to the same
# bytes, installed from the tarball alone into an empty folder (offline, no
# scripts), the command run by npx on the bundled example against the
# native program, the API under node --test (ESM and CommonJS), the
# declarations under tsc, and the native end-to-end suite on the installed
# command, but for the cases that cannot mean the same under node (named
# with their reasons: cases.UNDER_NODE) and the sweeps (many runs under
# strace or resource limits, which would meet node's own system calls and
# memory, not the program's).
#
#   tests/npm/run_package_tests.sh TARBALL NATIVE_QUARNEL
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
tarball=$(realpath "$1")
native=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# The same bytes when packed again from the same tree.
mkdir "$work/again"
stage=$(tar -xzOf "$tarball" package/package.json >/dev/null && mktemp -d)
tar -xzf "$tarball" -C "$stage"
(cd "$work/again" && npm pack --silent "$stage/package" >/dev/null)
cmp "$tarball" "$work/again/$(basename "$tarball")" || fail "npm pack gives other bytes the second time"
rm -rf "$stage"

# Installed into an empty folder from the tarball alone.
mkdir "$work/user"
cd "$work/user"
echo '{"name": "user", "version": "1.0.0", "private": true}' >package.json
npm install --offline --ignore-scripts --no-audit --no-fund "$tarball" >/dev/null || fail "npm install"
[ -z "$(ls node_modules | grep -v '^quarnel$' | grep -v '^\.')" ] || fail "dependencies installed: $(ls node_modules)"

# The commands, by npx, against the native programs.
cp "$src/examples/firmware.hex" .
npx --offline quarnel firmware.hex out.bin
"$native" firmware.hex native.bin
cmp out.bin native.bin || fail "npx quarnel firmware.hex out.bin differs from the native bytes"
for form in -b -t -8 -c; do
  cmp <(npx --offline quarnel firmware.hex screen "$form") <("$native" firmware.hex screen "$form") ||
    fail "npx quarnel firmware.hex screen $form differs"
done
cmp <(npx --offline quarnel) <("$native") || fail "the usage text differs"
# quarnel-map, beside the native program.
native_map=$(dirname "$native")/quarnel-map
for args in "firmware.hex" "--json firmware.hex"; do
  # shellcheck disable=SC2086 # the arguments as words
  cmp <(npx --offline quarnel-map $args) <("$native_map" $args) || fail "npx quarnel-map $args differs"
done

# The API, and its declarations.
cp "$here"/api.test.mjs "$here"/api.test.cjs "$here"/types.ts .
QUARNEL_EXAMPLE=firmware.hex QUARNEL_EXAMPLE_BIN=native.bin \
  node --test api.test.mjs api.test.cjs || fail "node --test"
tsc --noEmit --strict --module node16 --moduleResolution node16 --target es2022 \
  --lib es2022,dom types.ts || fail "tsc"
# A CommonJS and an ES module consumer, compiled and run: what the
# declarations let through must work.
cp "$here"/consumer.cts consumer.cts
cp "$here"/consumer.cts consumer.mts
tsc --strict --module node16 --moduleResolution node16 --target es2022 --lib es2022,dom \
  --outDir consumers consumer.cts consumer.mts || fail "tsc of the consumers"
expected='Usage: quarnel <input hex file> <output file> [format specifier] 2,51,122 Invalid format specifier "-x"'
for consumer in consumers/consumer.cjs consumers/consumer.mjs; do
  [ "$(node "$consumer")" = "$expected" ] || fail "$consumer: $(node "$consumer" 2>&1 | head -3)"
done

# The native suite on the installed command, through a launcher that works
# wherever the suite copies it.
printf '#!/bin/sh\nexec node %s "$@"\n' "$PWD/node_modules/quarnel/bin/quarnel.cjs" >"$work/quarnel"
chmod 755 "$work" "$work/user" "$work/quarnel"
python3 "$src/tests/e2e/run_e2e.py" --binary "$work/quarnel" --node --untagged sweep --quiet ||
  fail "end to end"
printf '#!/bin/sh\nexec node %s "$@"\n' "$PWD/node_modules/quarnel/bin/quarnel-map.cjs" >"$work/quarnel-map"
chmod 755 "$work/quarnel-map"
python3 "$src/tests/e2e/map_command_test.py" --binary "$work/quarnel-map" --node || fail "quarnel-map end to end"
# The images of the largest length and one byte more, about 6 GB of hex
# each: an input past what one read of node's can take, read in pieces, and
# an image grown to 2 GiB in the module's heap.
python3 "$src/tests/e2e/run_e2e.py" --binary "$work/quarnel" --node --huge --tagged huge --quiet ||
  fail "end to end, the largest images"
exit $status
