# What the packaging scripts share, sourced by each: the version, the
# architectures released, and how another architecture's programs run here.

release_src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The version lives in the project() line of CMakeLists.txt alone.
release_version=$(sed -n 's/^project(quarnel VERSION \([0-9.]*\).*/\1/p' \
  "$release_src/CMakeLists.txt")

# A .deb for each; the first is the machine the packages are built on.
release_native=amd64
release_foreign=(arm64 armhf i386 s390x)
release_debian=("$release_native" "${release_foreign[@]}")
# A zip for each Windows processor.
release_windows=(i686 x86_64)
# A static Linux download for each processor, by the name its archive
# carries (quarnel-VERSION-linux-NAME.tar.gz), built with the compilers of
# the Debian architecture beside it.
release_static=(x86_64 aarch64 armhf i686 s390x)
release_static_debian() {
  case $1 in
    x86_64) echo amd64 ;;
    aarch64) echo arm64 ;;
    armhf) echo armhf ;;
    i686) echo i386 ;;
    s390x) echo s390x ;;
  esac
}

# The rpm architecture of a static download.
release_static_rpm() {
  case $1 in
    armhf) echo armv7hl ;;
    *) echo "$1" ;;
  esac
}

# Where another architecture's C and C++ libraries lie unpacked from its own
# packages (packaging/install_build_deps.sh): qemu-user runs its programs
# with them, and dpkg-shlibdeps reads the C library's symbols there. Kept
# apart from the system's, so no foreign libc6 need match this machine's.
release_library_root() {
  echo "${QUARNEL_LIBRARY_ROOTS:-/var/cache/quarnel-build}/$1"
}

# The qemu-user program that runs an architecture's programs.
release_emulator() {
  local cpu
  cpu=$(dpkg-architecture -a"$1" -qDEB_HOST_GNU_CPU 2>/dev/null)
  echo "qemu-${cpu/i686/i386}-static"
}

# What the test scripts report: each failure on standard error, and at
# their end `exit $status`, 1 when anything failed.
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}
