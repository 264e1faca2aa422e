#!/usr/bin/env bash
# The bash completion offers whole file names, spaces and all, then the
# format spellings; quarnel-map's, given as the second, its options, then
# whole file names (only names after "--").
#
#   bash_completion_test.sh QUARNEL_COMPLETION [QUARNEL_MAP_COMPLETION]
set -euo pipefail
completion=$(realpath "$1")
map_completion=$(realpath "${2:-/nonexistent}" 2>/dev/null || true)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch "my firmware.hex" "other.hex" "screenshot.png" -- "--odd.hex"
# shellcheck source=/dev/null
source "$completion"
complete_with=_quarnel

failed=0
# Completes word `index` of the command line `words...`; compares the
# offers, one a line and sorted, with `expected`.
expect() {
  local expected=$1 index=$2
  shift 2
  COMP_WORDS=("$@")
  COMP_CWORD=$index
  # The line as typed: the words one blank apart, the cursor at its end.
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  $complete_with
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort)
  if [ "$got" != "$expected" ]; then
    printf 'FAIL: %s\n  expected %q\n  got      %q\n' "$*" "$expected" "$got"
    failed=1
  fi
}

expect "my firmware.hex" 1 quarnel "my"
expect $'--odd.hex\nmy firmware.hex\nother.hex\nscreenshot.png' 1 quarnel ""
expect $'screen\nscreenshot.png' 2 quarnel "my firmware.hex" "scr"
expect $'-8\n-b\n-c\n-t' 3 quarnel a.hex screen "-"
expect $'c' 3 quarnel a.hex screen "c"
expect "" 3 quarnel a.hex screen "x"
expect "" 4 quarnel a.hex screen -b ""
if [ -f "$map_completion" ]; then
  # shellcheck source=/dev/null
  source "$map_completion"
  complete_with=_quarnel_map
  expect "my firmware.hex" 1 quarnel-map "my"
  expect $'--\n--help\n--json' 1 quarnel-map "--"
  expect "--json" 1 quarnel-map "--j"
  expect "other.hex" 2 quarnel-map --json "ot"
  expect "--odd.hex" 2 quarnel-map -- "--o"
fi
[ $failed -eq 0 ] && echo "completion: all offers as expected"
exit $failed
