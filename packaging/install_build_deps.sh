#!/usr/bin/env bash
# Installs, on Debian, what packaging/build_packages.sh needs: debhelper and
# the test tools, Debian's cross compilers and each architecture's C and C++
# libraries, qemu-user to run the foreign builds' tests, lintian, and the
# mingw-w64 compilers for the zips. Run as root (on amd64).
#
#   packaging/install_build_deps.sh
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
foreign=(arm64 armhf i386 s390x)
for arch in "${foreign[@]}"; do dpkg --add-architecture "$arch"; done
apt-get update
packages=(debhelper dpkg-dev lintian cmake googletest python3 strace binutils
          qemu-user-static g++-mingw-w64-x86-64 g++-mingw-w64-i686)
# Each architecture's C and C++ libraries at the versions the machine runs
# (foreign and native copies must be the same): dpkg-shlibdeps reads them,
# and the emulated tests run with them.
libc=$(dpkg-query -W -f='${Version}' libc6:amd64)
libstdcxx=$(dpkg-query -W -f='${Version}' libstdc++6:amd64)
for arch in "${foreign[@]}"; do
  packages+=("crossbuild-essential-$arch" "libc6:$arch=$libc"
             "libstdc++6:$arch=$libstdcxx")
done
apt-get install -y --no-install-recommends "${packages[@]}"
