#!/usr/bin/env bash
# The bash completion offers whole file names, spaces and all, then the
# format spellings.
set -euo pipefail
completion=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch "my firmware.hex" "other.hex" "screenshot.png"
# shellcheck source=/dev/null
source "$completion"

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
  _quarnel
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort)
  if [ "$got" != "$expected" ]; then
    printf 'FAIL: %s\n  expected %q\n  got      %q\n' "$*" "$expected" "$got"
    failed=1
  fi
}

expect "my firmware.hex" 1 quarnel "my"
expect $'my firmware.hex\nother.hex\nscreenshot.png' 1 quarnel ""
expect $'screen\nscreenshot.png' 2 quarnel "my firmware.hex" "scr"
expect $'-8\n-b\n-c\n-t' 3 quarnel a.hex screen "-"
expect $'c' 3 quarnel a.hex screen "c"
expect "" 3 quarnel a.hex screen "x"
expect "" 4 quarnel a.hex screen -b ""
[ $failed -eq 0 ] && echo "completion: all offers as expected"
exit $failed
