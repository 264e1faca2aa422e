#!/bin/sh
# Runs a 32-bit Windows program on an x86_64 Linux kernel that cannot run
# 32-bit code: wine's 32-bit half runs under qemu's user-mode emulation,
# registered for 32-bit ELF files inside a private user and mount namespace,
# so nothing outside this process tree changes.
set -e
: "${WINEPREFIX:=${XDG_CACHE_HOME:-$HOME/.cache}/quarnel-wine-i686}"
mkdir -p "$(dirname "$WINEPREFIX")"
# Tests that meet the emulator's limits look for this.
QUARNEL_EMULATOR=qemu-i386
export QUARNEL_EMULATOR WINEPREFIX WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec unshare -U -r -m sh -c '
mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc &&
printf "%s" ":qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F" > /proc/sys/fs/binfmt_misc/register &&
exec "$@"' sh /usr/lib/wine/wine64 "$@"
