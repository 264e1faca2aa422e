#!/usr/bin/env bash
# Tests a Windows installer under wine64: installed quietly for the whole
# machine into Program Files (the 32-bit one into Program Files (x86)), its
# folder on the system PATH, where a new console finds quarnel.exe, the
# Windows end-to-end suites run on the installed programs, then removed
# quietly with nothing left in Program Files and the PATH as it was; then
# installed and removed once more, as after an upgrade or a second thought.
#
#   packaging/test_msi.sh MSI HOLD_FILE_EXE E2E_RUNNER...
#
# The installer runs in the 64-bit prefix of INSTALL_PREFIX; the suite runs
# the installed program with E2E_RUNNER in the prefix of WINEPREFIX (for the
# 32-bit program, cmake/wine-i686-emulated.sh: this kernel runs no 32-bit
# code, so there the console only finds the program on the PATH).
set -euo pipefail
source "$(dirname "$0")/release.sh"
msi=$(realpath "$1")
holder=$(realpath "$2")
shift 2
runner=("$@")
wine64() { WINEPREFIX=$INSTALL_PREFIX /usr/lib/wine/wine64 "$@"; }
case $msi in
  *-win32.msi) windows_folder='C:\Program Files (x86)\quarnel' folder="Program Files (x86)" ;;
  *) windows_folder='C:\Program Files\quarnel' folder="Program Files" ;;
esac
folder="$INSTALL_PREFIX/drive_c/$folder/quarnel"
environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
system_path() {
  wine64 reg query "$environment" /v PATH | tr -d '\r' | sed -n 's/.*REG_[A-Z_]*SZ *//p'
}

echo "== $(basename "$msi"): installed, on the PATH, end to end, removed, installed and removed again"
# A run stopped halfway may have left it installed in this prefix.
wine64 msiexec /x "$msi" /qn >/dev/null 2>&1 || true
before=$(system_path)

# Installed: the files in place, the folder on the PATH with no empty entry
# beside it, and a new console finds the program by its name alone.
install() {
  wine64 msiexec /i "$msi" /qn || fail "msiexec /i"
  [ -f "$folder/quarnel.exe" ] || fail "no $folder/quarnel.exe"
  [ -f "$folder/quarnel-map.exe" ] || fail "no $folder/quarnel-map.exe"
  local path
  path=$(system_path)
  case "$path" in
    *"$windows_folder"*) ;;
    *) fail "the PATH lacks the folder: $path" ;;
  esac
  case ";$path;" in
    *";;"*) fail "the PATH holds an empty entry: $path" ;;
  esac
  local found
  found=$(wine64 cmd /c 'for %i in (quarnel.exe) do @echo %~$PATH:i' | tr -d '\r')
  [ "$found" = "$windows_folder\\quarnel.exe" ] || fail "a new console finds quarnel.exe at '$found'"
}

# Removed: nothing left in Program Files, and the PATH as it was.
remove() {
  wine64 msiexec /x "$msi" /qn || fail "msiexec /x"
  [ ! -e "$folder" ] || fail "left behind: $(find "$folder")"
  local after
  after=$(system_path)
  [ "$after" = "$before" ] || fail "the PATH was $before, is $after"
}

install
if [ "$folder" = "${folder/(x86)/}" ]; then
  # The 64-bit program runs here: with no arguments it prints the usage.
  usage=$(wine64 cmd /c quarnel | tr -d '\r' || true)
  [ "${usage%%$'\n'*}" = "Usage: quarnel <input hex file> <output file> [format specifier]" ] ||
    fail "quarnel from a new console prints: $usage"
fi
python3 "$release_src/tests/e2e/run_e2e.py" --binary "$folder/quarnel.exe" \
  --platform windows --runner "${runner[*]}" --holder "$holder" --quiet || fail "end to end"
python3 "$release_src/tests/e2e/map_command_test.py" --binary "$folder/quarnel-map.exe" \
  --platform windows --runner "${runner[*]}" || fail "quarnel-map end to end"
remove
install
remove
exit $status
