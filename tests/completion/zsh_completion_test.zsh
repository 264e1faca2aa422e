#!/usr/bin/env zsh
# The zsh completion offers whole file names, spaces and all, then the
# format spellings: each command line is completed by an interactive zsh
# driven through a pseudo-terminal, which lists what the completion offers.
#
#   zsh tests/completion/zsh_completion_test.zsh COMPLETION_FILE
emulate -L zsh
setopt err_exit pipe_fail
zmodload zsh/zpty

completion=${1:A}
work=$(mktemp -d)
trap 'rm -rf $work' EXIT
# The completion system finds it by its name on the function path.
mkdir $work/functions $work/files
cp $completion $work/functions/_quarnel
cd $work/files
touch "my firmware.hex" other.hex screenshot.png

# One interactive shell, with the completion system and the completion.
zpty shell zsh -f -i
zpty -w shell "PS1=''; fpath=(${(q)work}/functions \$fpath)"
zpty -w shell 'autoload -U compinit; compinit -u -D'
# Each offer as it is added; calls that only ask (-O, -A, -D) add none.
zpty -w shell 'compadd() {
  local -a opts offers
  zparseopts -E -a opts O: A: D: Q
  if (( ${opts[(I)-[OAD]*]} )); then builtin compadd "$@"; return; fi
  builtin compadd -A offers "$@"
  (( ${opts[(I)-Q]} )) && offers=(${(Q)offers})
  print -rl -- "<offer>"${^offers}
  builtin compadd "$@"
}'
# Past the echo of the set-up, then its output.
zpty -w shell 'print -r -- "<ready>"'
zpty -r shell chunk '*<ready>*'
zpty -r shell chunk '*<ready>*'
trap 'zpty -d shell; rm -rf $work' EXIT

# The offers for the command line `line` (the cursor at its end), one a line
# and sorted. The line is then cleared and a mark printed, which ends what
# this completion wrote.
offers() {
  local line=$1 out= chunk
  zpty -w -n shell "$line"$'\t'
  zpty -w -n shell $'\C-u'"print -r -- '<do''ne>'"$'\n'
  while zpty -r shell chunk; do
    out+=$chunk
    [[ $out == *'<done>'* ]] && break
  done
  print -r -- ${out//$'\r'/} | sed -n 's/^.*<offer>//p' | LC_ALL=C sort -u
}

failed=0
expect() {
  local expected=$1 line=$2 got
  got=$(offers $line)
  if [[ $got != $expected ]]; then
    print -r -- "FAIL: ${(q)line}"
    print -r -- "  expected ${(q)expected}"
    print -r -- "  got      ${(q)got}"
    failed=1
  fi
}

expect "my firmware.hex" "quarnel my"
expect $'my firmware.hex\nother.hex\nscreenshot.png' "quarnel "
expect $'screen\nscreenshot.png' 'quarnel my\ firmware.hex scr'
expect $'-8\n-b\n-c\n-t' "quarnel a.hex screen -"
expect "c" "quarnel a.hex screen c"
expect "" "quarnel a.hex screen x"
expect "" "quarnel a.hex screen -b "
(( failed == 0 )) && print "zsh completion: all offers as expected"
exit $failed
