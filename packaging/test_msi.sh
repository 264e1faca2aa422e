#!/usr/bin/env bash
# Tests a Windows installer under wine: installed quietly for the machine,
# quarnel.exe in Program Files\quarnel and found on the PATH by a new
# console, the Windows end-to-end suite run on the installed program, then
# removed quietly with nothing left in Program Files or on the PATH.
#
#   packaging/test_msi.sh MSI HOLD_FILE_EXE WINE_COMMAND...
#
# WINE_COMMAND runs a Windows program in the prefix of WINEPREFIX (wine64,
# or cmake/wine-i686-emulated.sh for the 32-bit one).
set -euo pipefail
source "$(dirname "$0")/release.sh"
msi=$(realpath "$1")
holder=$(realpath "$2")
shift 2
wine=("$@")
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}
folder="$WINEPREFIX/drive_c/Program Files/quarnel"
environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
system_path() {
  "${wine[@]}" reg query "$environment" /v PATH | tr -d '\r' | sed -n 's/.*REG_[A-Z_]*SZ *//p'
}
set_system_path() {
  "${wine[@]}" reg add "$environment" /v PATH /t REG_EXPAND_SZ /d "$1" /f >/dev/null
}

echo "== $(basename "$msi"): installed, on the PATH, end to end, removed"
# Wine's installer leaves the separator it added at the PATH's end when it
# removes the folder, and wine's console stops its search at an empty
# entry: each run starts from the PATH without separators at its end, and
# leaves it so.
before=$(system_path)
while [ "${before%;}" != "$before" ]; do before=${before%;}; done
set_system_path "$before"
"${wine[@]}" msiexec /i "$msi" /qn || fail "msiexec /i"
[ -f "$folder/quarnel.exe" ] || fail "no $folder/quarnel.exe"
case "$(system_path)" in
  *'C:\Program Files\quarnel'*) ;;
  *) fail "the PATH lacks the folder: $(system_path)" ;;
esac
# A new console finds the program by its name alone: with no arguments it
# prints the usage text.
usage=$("${wine[@]}" cmd /c quarnel | tr -d '\r' || true)
[ "${usage%%$'\n'*}" = "Usage: quarnel <input hex file> <output file> [format specifier]" ] ||
  fail "a new console does not find quarnel on the PATH: $usage"
python3 "$release_src/tests/e2e/run_e2e.py" --binary "$folder/quarnel.exe" \
  --platform windows --runner "${wine[*]}" --holder "$holder" --quiet || fail "end to end"
"${wine[@]}" msiexec /x "$msi" /qn || fail "msiexec /x"
[ ! -e "$folder" ] || fail "left behind: $(find "$folder")"
after=$(system_path)
[ "${after%;}" = "$before" ] || fail "the PATH was $before, is $after"
set_system_path "$before"

exit $status
