#!/usr/bin/env bash
# The fish completion offers whole file names, spaces and all, then the
# format spellings: fish itself completes each command line.
#
#   bash tests/completion/fish_completion_test.sh COMPLETION_FILE
set -euo pipefail
completion=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch "my firmware.hex" "other.hex" "screenshot.png"

failed=0
# Completes the command line `line` (the cursor at its end); compares the
# offers, one a line and sorted, with `expected`.
expect() {
  local expected=$1 line=$2 got
  got=$(fish --no-config -c 'source $argv[1]; complete -C $argv[2]' \
          "$completion" "$line" | LC_ALL=C sort)
  if [ "$got" != "$expected" ]; then
    printf 'FAIL: %q\n  expected %q\n  got      %q\n' "$line" "$expected" "$got"
    failed=1
  fi
}

expect "my firmware.hex" "quarnel my"
expect $'my firmware.hex\nother.hex\nscreenshot.png' "quarnel "
expect $'screen\nscreenshot.png' "quarnel 'my firmware.hex' scr"
expect $'-8\n-b\n-c\n-t' "quarnel a.hex screen -"
expect "c" "quarnel a.hex screen c"
expect "" "quarnel a.hex screen x"
expect "" "quarnel a.hex screen -b "
[ $failed -eq 0 ] && echo "fish completion: all offers as expected"
exit $failed
