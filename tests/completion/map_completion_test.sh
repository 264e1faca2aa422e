#!/usr/bin/env bash
# quarnel-map's completions: bash's offers its options and whole file
# names, spaces and all (only names after "--"); zsh's and fish's, where
# those shells are here, load without an error.
#
#   map_completion_test.sh BASH_COMPLETION [ZSH_COMPLETION [FISH_COMPLETION]]
set -euo pipefail
bash_file=$(realpath "$1")
zsh_file=$(realpath "${2:-/nonexistent}" 2>/dev/null || true)
fish_file=$(realpath "${3:-/nonexistent}" 2>/dev/null || true)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch "my firmware.hex" "other.hex" -- "--odd.hex"
# shellcheck source=/dev/null
source "$bash_file"

failed=0
expect() {
  local expected=$1 index=$2
  shift 2
  COMP_WORDS=("$@")
  COMP_CWORD=$index
  _quarnel_map
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort)
  if [ "$got" != "$expected" ]; then
    printf 'FAIL: %s\n  expected %q\n  got      %q\n' "$*" "$expected" "$got"
    failed=1
  fi
}

expect "my firmware.hex" 1 quarnel-map "my"
expect $'--\n--help\n--json' 1 quarnel-map "--"
expect "--json" 1 quarnel-map "--j"
expect "other.hex" 2 quarnel-map --json "ot"
expect "--odd.hex" 2 quarnel-map -- "--o"
if [ -f "$zsh_file" ] && command -v zsh >/dev/null; then
  zsh -n "$zsh_file" || { echo "FAIL: zsh cannot read its completion"; failed=1; }
fi
if [ -f "$fish_file" ] && command -v fish >/dev/null; then
  fish --no-execute "$fish_file" || { echo "FAIL: fish cannot read its completion"; failed=1; }
fi
[ $failed -eq 0 ] && echo "quarnel-map's completions: all as expected"
