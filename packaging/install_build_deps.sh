#!/usr/bin/env bash
# Installs, on Debian 12 (amd64), what building and testing everything
# needs: the compilers and test tools, the Windows cross compilers and wine,
# debhelper, lintian and autopkgtest, Debian's cross compilers and qemu-user
# for the other architectures, emscripten and Chromium for the web page,
# rpm and msitools for the rpms and the Windows installers, and each of those
# architectures' C and C++ libraries unpacked into a root of its own. Only
# what is missing is installed. Run as root.
#
#   packaging/install_build_deps.sh [first]
#
# With `first`, only what the native builds, their suites, the sanitizers
# and the fuzzers need: CI starts those while the rest installs.
set -euo pipefail
source "$(dirname "$0")/release.sh"
export DEBIAN_FRONTEND=noninteractive

# Without the packages they recommend: none is needed, they are many, and
# wine64's would bring wine32 for every foreign architecture.
# dpkg-buildpackage checks for build-essential itself.
first=(build-essential cmake gcc g++ make python3 libgtest-dev googletest
       util-linux strace binutils clang libclang-rt-14-dev clang-format man-db
       # The completions are tested in their own shells, bash's with the
       # bash-completion package's wrappers loaded, as users have it.
       zsh fish bash-completion)
packages=("${first[@]}"
          python3-pefile
          g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine64
          # The 32-bit Windows build runs under wine's 32-bit half, emulated
          # by qemu-user: this kernel runs no 32-bit code itself. Without its
          # preloader, wine32 cannot place itself under the emulator.
          wine32:i386 wine32-preloader:i386 qemu-user-static
          debhelper dpkg-dev lintian autopkgtest
          # The web page: built with emscripten, run under node and in a
          # real headless browser.
          emscripten nodejs chromium chromium-driver python3-selenium
          # The npm package's declarations are checked with tsc.
          node-typescript
          # The rpms and the Windows installers.
          rpm rpmlint msitools wixl faketime)
for arch in "${release_foreign[@]}"; do packages+=("crossbuild-essential-$arch"); done
# npm packs and installs the npm package; a node that comes with its own
# npm (as NodeSource's does) needs Debian's none.
command -v npm >/dev/null || packages+=(npm)
foreign=("${release_foreign[@]}")
if [ "${1:-}" = first ]; then
  packages=("${first[@]}")
  foreign=()
fi

installed() {
  [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null)" = "ii " ]
}
missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
roots_missing=()
for arch in "${foreign[@]}"; do
  [ -f "$(release_library_root "$arch")/DEBIAN/symbols" ] || roots_missing+=("$arch")
done
[ ${#missing[@]} -gt 0 ] || [ ${#roots_missing[@]} -gt 0 ] || exit 0

for arch in "${foreign[@]}"; do dpkg --add-architecture "$arch"; done
apt-get update
apt-get install -y --no-install-recommends "${packages[@]}"

# Each foreign architecture's libraries at whatever version the archive
# holds for it, which need not be this machine's own (a security update
# reaches one architecture before another): unpacked, not installed, so
# that Multi-Arch never asks for the two to be equal. The C library's
# control files come along, for dpkg-shlibdeps to compute the packages'
# dependency on it from its symbols.
for arch in "${roots_missing[@]}"; do
  root=$(release_library_root "$arch")
  debs=$(mktemp -d)
  chown _apt "$debs" 2>/dev/null || true
  (cd "$debs" && apt-get download "libc6:$arch" "libgcc-s1:$arch" "libstdc++6:$arch")
  rm -rf "$root"
  mkdir -p "$root"
  dpkg-deb -R "$debs"/libc6_*.deb "$root"
  for deb in "$debs"/libgcc-s1_*.deb "$debs"/libstdc++6_*.deb; do
    dpkg-deb -x "$deb" "$root"
  done
  rm -rf "$debs"
  echo "$arch: $(sed -n 's/^Version: //p' "$root/DEBIAN/control") unpacked in $root"
done
