#!/usr/bin/env bash
# Builds the libFuzzer targets, replays the regression inputs, then fuzzes
# each target for a bounded time from its seed corpus.
#
#   tests/fuzz/run_fuzz.sh [SECONDS_PER_TARGET]     default 45
#
# A crashing input is written to tests/fuzz/regressions/<target>/; commit it
# there once the fault is fixed, and it is replayed on every run.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-45}

cmake --preset fuzz >/dev/null && cmake --build --preset fuzz >/dev/null

status=0
# Each target fuzzes on a core of its own, both at once.
fuzz() {
  local kind=$1 target=build/fuzz/fuzz_$2 regressions corpus log inputs
  regressions=tests/fuzz/regressions/$kind
  inputs=$(find "$regressions" -type f ! -name .keep)
  if [ -n "$inputs" ]; then
    # shellcheck disable=SC2086
    "$target" $inputs || return 1
  fi
  corpus=$(mktemp -d)
  cp tests/fuzz/corpus/$kind/* "$corpus"/
  log=$(mktemp)
  local result=0
  if ! "$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$regressions/" "$corpus" >"$log" 2>&1; then
    result=1
    tail -40 "$log"
  fi
  echo "$(basename "$target"): $(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$') executions," \
       "$(grep -E '#[0-9]+[[:space:]]+DONE' "$log" | grep -o 'cov: [0-9]*') edges, corpus of $(ls "$corpus" | wc -l) inputs"
  rm -rf "$corpus" "$log"
  return $result
}
outputs=$(mktemp -d)
fuzz decode decode_record >"$outputs/decode" 2>&1 & decode=$!
fuzz load load_image >"$outputs/load" 2>&1 & load=$!
wait $decode || status=1
wait $load || status=1
cat "$outputs/decode" "$outputs/load"
rm -rf "$outputs"
exit $status
