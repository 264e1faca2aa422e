#!/usr/bin/env bash
# Runs a preset's whole suite again with each run decoder this processor
# runs forced by QUARNEL_DECODER, but the first: the one the program takes
# by itself, which the preset's own ctest run has tested.
#
#   tests/each_decoder.sh PRESET     after cmake --build --preset PRESET
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
names=$("build/$preset/tests/list_decoders")
echo "decoders this processor runs: $(echo $names)"
for name in $(tail -n +2 <<<"$names"); do
  echo "== ctest --preset $preset with QUARNEL_DECODER=$name"
  QUARNEL_DECODER=$name ctest --preset "$preset"
done
