#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes QOX1's Debian packages: libqox1-1 (the shared libraries), libqox1-dev
# (headers, static libraries, CMake and pkg-config files, documentation) and
# qox1-tools (qox1demo, qox1-replay, qox1-screenshots), in OUTDIR (default
# build-deb/packages).
#
#   bash tools/debs.sh [OUTDIR]       JOBS=N for the builds (default: nproc)
#
# Two Release builds for the prefix /usr, with the libraries in the
# multiarch directory and Debian's compiler and linker flags: a static one
# (the static libraries and the tools) in build-deb/static and a shared one
# in build-deb/shared. cpack installs both, component by component, into one
# tree a package and packs each (docs/packaging.md).
set -e
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-$(nproc)}
case "$jobs" in
'' | *[!0-9]* | 0) echo "JOBS must be a number of jobs, not '$jobs'" >&2; exit 2 ;;
esac
out=${1:-$root/build-deb/packages}
build=$root/build-deb
qox1_extra_packages="dpkg-dev file ${qox1_extra_packages:-}"
source tools/packages.sh

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
# Debian's flags for a package, all hardening on; no debugging information,
# as there is no debug package to keep it.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(DEB_CXXFLAGS_MAINT_STRIP=-g dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
umask 022

for kind in static shared; do
    if [ "$kind" = shared ]; then shared=ON demo=OFF; else shared=OFF demo=ON; fi
    echo "== $kind libraries for the packages"
    cmake -S . -B "$build/$kind" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=$shared \
        -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR="lib/$multiarch" \
        -DCMAKE_INSTALL_DOCDIR=share/doc/libqox1-dev -DQOX1_BUILD_DEMO=$demo \
        -DQOX1_BUILD_TESTS=OFF -DQOX1_BUILD_EXAMPLES=OFF -DQOX1_BUILD_BENCHMARKS=OFF \
        -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
        >/dev/null
    cmake --build "$build/$kind" --target qox1_installed -j"$jobs" >/dev/null
done

echo "== packages"
rm -rf "$build/cpack"
# The shared build's package settings, with the install of both builds: the
# static one first, so that the shared one's pkg-config files (which take
# the shared libraries, as the linker does) are those packed.
cpack --config "$build/shared/CPackConfig.cmake" -B "$build/cpack" \
    -D CPACK_INSTALL_CMAKE_PROJECTS="$build/static;qox1;ALL;/;$build/shared;qox1;ALL;/" \
    -D CPACK_COMPONENTS_ALL="runtime;development;tools" >"$build/cpack.log" ||
    { cat "$build/cpack.log" >&2; exit 1; }
mkdir -p "$out"
rm -f "$out"/*.deb
mv "$build"/cpack/*.deb "$out"/
ls "$out"/*.deb
