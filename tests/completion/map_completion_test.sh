#!/usr/bin/env bash
# quarnel-map's zsh and fish completions load in their shells without an
# error (bash_completion_test.sh tests its bash completion's offers).
#
#   map_completion_test.sh ZSH_COMPLETION FISH_COMPLETION
set -euo pipefail
failed=0
if command -v zsh >/dev/null; then
  zsh -n "$1" || { echo "FAIL: zsh cannot read $1"; failed=1; }
fi
if command -v fish >/dev/null; then
  fish --no-execute "$2" || { echo "FAIL: fish cannot read $2"; failed=1; }
fi
[ $failed -eq 0 ] && echo "quarnel-map's zsh and fish completions load"
exit $failed
