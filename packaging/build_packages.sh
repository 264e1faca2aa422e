#!/usr/bin/env bash
# Builds the release packages of the source tree this script lies in:
#
#   packaging/build_packages.sh OUT_DIR [TARGET ...]
#
# OUT_DIR gets the Debian source package (quarnel_VERSION.dsc and
# quarnel_VERSION.tar.xz) and, for each TARGET, quarnel_VERSION_ARCH.deb
# for a Debian architecture (amd64, arm64, armhf, i386, s390x),
# quarnel-VERSION-win32.zip / -win64.zip and the .msi installers beside
# them for a Windows processor (i686, x86_64), or quarnel-VERSION-linux-NAME.tar.gz, a static program for any
# Linux, for linux-NAME (linux-x86_64, linux-aarch64, linux-armhf,
# linux-i686, linux-s390x), quarnel-VERSION-1.ARCH.rpm of that program for
# rpm-NAME, or quarnel-VERSION-web.html, the web page, and
# quarnel-VERSION.tgz, the npm package, for web; all of them
# unless named, and SHA256SUMS of
# what OUT_DIR then holds. The build trees stay beside them. Each
# .deb is built from the source package with dpkg-buildpackage; one for
# another architecture is cross-built with Debian's cross compilers, and its
# tests run under qemu-user with that architecture's libraries (see
# packaging/install_build_deps.sh and debian/rules). QUARNEL_DEB_OPTIONS is
# added to DEB_BUILD_OPTIONS (nocheck skips the tests). SOURCE_DATE_EPOCH,
# when unset, is the time of the last commit: the same commit gives the same
# bytes wherever it is built.
set -euo pipefail
source "$(dirname "$0")/release.sh"
src=$release_src
version=$release_version
out=$(mkdir -p "$1" && cd "$1" && pwd)
shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=("${release_debian[@]}" "${release_windows[@]}")
  for name in "${release_static[@]}"; do targets+=("linux-$name"); done
  for name in "${release_static[@]}"; do targets+=("rpm-$name"); done
  targets+=(web)
fi
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH
if ! head -1 "$src/debian/changelog" | grep -q "^quarnel ($version)"; then
  echo "debian/changelog does not start with version $version" >&2
  exit 1
fi
jobs=$(nproc)

# The source package, from the files git tracks (or, outside a checkout,
# every file but the build trees).
rm -rf "$out/source"
mkdir -p "$out/source/quarnel-$version"
if git -C "$src" rev-parse --show-toplevel >/dev/null 2>&1; then
  (cd "$src" && git ls-files -z | tar --null -T - -cf -)
else
  (cd "$src" && tar --exclude=./build --exclude=./.git -cf - .)
fi | tar -xf - -C "$out/source/quarnel-$version"
# Every file as old as the commit, so that no checkout's times reach a
# package.
find "$out/source/quarnel-$version" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$out/source" && dpkg-source -b "quarnel-$version" >/dev/null)
cp "$out/source/quarnel_$version.dsc" "$out/source/quarnel_$version.tar.xz" "$out/"

build_deb() {
  local arch=$1 tree=$out/build-deb-$1 root=
  [ "$arch" = "$release_native" ] || root=$(release_library_root "$arch")
  rm -rf "$tree"
  mkdir -p "$tree"
  (cd "$tree" && dpkg-source -x "$out/quarnel_$version.dsc" quarnel >/dev/null)
  (cd "$tree/quarnel" &&
    DEB_BUILD_OPTIONS="parallel=$jobs ${QUARNEL_DEB_OPTIONS:-}" \
    QUARNEL_LIBRARY_ROOT=$root \
      dpkg-buildpackage -a"$arch" -b -us -uc >"$tree/build.log" 2>&1) || {
    tail -60 "$tree/build.log" >&2
    echo "the $arch package failed to build: $tree/build.log" >&2
    exit 1
  }
  cp "$tree/quarnel_${version}_$arch.deb" "$out/"
}

build_zip() {
  local processor=$1 tree=$out/build-$1
  cmake -S "$src" -B "$tree" --toolchain "$src/cmake/mingw-$processor.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DQUARNEL_TESTS=OFF >/dev/null
  cmake --build "$tree" --target zip msi -j"$jobs" >/dev/null
  cp "$tree"/quarnel-*-win*.zip "$tree"/quarnel-*-win*.msi "$out/"
}

# The program linked fully statically, with its man page, completions and
# documents, laid out as an installation prefix (bin/, share/; README.md and
# LICENSE in share/doc/quarnel/, so that unpacking into a prefix such as
# ~/.local puts nothing at its top), in an archive that holds no build's
# times or owners.
build_tarball() {
  local name=$1 deb tree=$out/build-linux-$1 cross=()
  local archive=quarnel-$version-linux-$1
  deb=$(release_static_debian "$name")
  if [ "$deb" != "$release_native" ]; then
    cross=(-DCMAKE_SYSTEM_NAME=Linux
           -DCMAKE_SYSTEM_PROCESSOR="$(dpkg-architecture -a"$deb" -qDEB_HOST_GNU_CPU 2>/dev/null)"
           -DCMAKE_CXX_COMPILER="$(dpkg-architecture -a"$deb" -qDEB_HOST_GNU_TYPE 2>/dev/null)-g++")
  fi
  rm -rf "$tree"
  cmake -S "$src" -B "$tree" -DCMAKE_BUILD_TYPE=Release -DQUARNEL_TESTS=OFF \
    -DQUARNEL_STATIC=ON "${cross[@]}" >/dev/null
  cmake --build "$tree" -j"$jobs" >/dev/null
  cmake --install "$tree" --prefix "$tree/stage/$archive" --strip >/dev/null
  cp "$src/README.md" "$src/LICENSE" "$tree/stage/$archive/share/doc/quarnel/"
  find "$tree/stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  tar --sort=name --owner=0 --group=0 --numeric-owner --format=gnu \
    -C "$tree/stage" -cf - "$archive" | gzip -9n >"$out/$archive.tar.gz"
}

# The rpm of a static download (built first, as linux-NAME), for Fedora,
# RHEL and openSUSE: packaging/quarnel-rpm.in, with the build's time and host
# kept out of it.
build_rpm() {
  local name=$1 top=$out/build-rpm-$1 arch
  arch=$(release_static_rpm "$name")
  [ -f "$out/quarnel-$version-linux-$name.tar.gz" ] || build_tarball "$name"
  rm -rf "$top"
  rpmbuild -bb --target "$arch" --define "_topdir $top" --define "_sourcedir $out" \
    --define "quarnel_version $version" \
    --define "quarnel_archive quarnel-$version-linux-$name" \
    --define "use_source_date_epoch_as_buildtime 1" \
    --define "clamp_mtime_to_source_date_epoch 1" --define "_buildhost reproducible" \
    "$src/packaging/quarnel-rpm.in" >"$top.log" 2>&1 || {
    tail -30 "$top.log" >&2
    exit 1
  }
  cp "$top/RPMS/$arch/quarnel-$version-1.$arch.rpm" "$out/"
}

# The web page: the program compiled to WebAssembly in one HTML file, with
# Debian's emscripten (whose link step finds its JavaScript modules in
# NODE_PATH); and the npm package of the same module, packed by npm.
build_web() {
  local tree=$out/build-web
  rm -rf "$tree"
  NODE_PATH=/usr/share/nodejs cmake -S "$src" -B "$tree" \
    --toolchain /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  NODE_PATH=/usr/share/nodejs cmake --build "$tree" -j"$jobs" --target all npm_package >/dev/null
  cp "$tree/quarnel-$version-web.html" "$tree/quarnel-$version.tgz" "$out/"
}

build_target() {
  local target=$1
  [ "$target" != web ] || { build_web; return; }
  case " ${release_debian[*]} " in *" $target "*) build_deb "$target"; return ;; esac
  case " ${release_windows[*]} " in *" $target "*) build_zip "$target"; return ;; esac
  case " ${release_static[*]/#/linux-} " in *" $target "*) build_tarball "${target#linux-}"; return ;; esac
  case " ${release_static[*]/#/rpm-} " in *" $target "*) build_rpm "${target#rpm-}"; return ;; esac
  echo "no such target: $target (${release_debian[*]} ${release_windows[*]} ${release_static[*]/#/linux-} ${release_static[*]/#/rpm-} web)" >&2
  return 2
}

# The targets are built side by side, each as a job with a log of its own,
# printed whole if it fails; an rpm is built in its static archive's job,
# after it.
groups=()
for target in "${targets[@]}"; do
  case $target in
    rpm-*)
      for i in "${!groups[@]}"; do
        if [ "${groups[$i]}" = "linux-${target#rpm-}" ]; then
          groups[$i]+=" $target"
          continue 2
        fi
      done ;;
  esac
  groups+=("$target")
done
mkdir -p "$out/logs"
pids=()
for group in "${groups[@]}"; do
  (for target in $group; do build_target "$target"; done) \
    >"$out/logs/${group%% *}.log" 2>&1 </dev/null &
  pids+=($!)
done
failed=0
for i in "${!groups[@]}"; do
  wait "${pids[$i]}" && continue
  failed=1
  log=$out/logs/${groups[$i]%% *}.log
  echo "=== ${groups[$i]} failed; its log, $log:" >&2
  cat "$log" >&2
done
[ $failed -eq 0 ] || exit 1
# A checksum for each download.
shopt -s nullglob
(cd "$out" && printf '%s\n' *.dsc *.tar.xz *.deb *.zip *.msi *.tar.gz *.rpm *.html *.tgz |
  LC_ALL=C sort | xargs sha256sum >SHA256SUMS)
cat "$out/SHA256SUMS"
