#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that every tracked C++ file is as clang-format lays it out. Builds
# everything twice, normally and with the address and undefined
# behaviour sanitizers, and runs every test in both builds; builds once more
# with clang. Then checks QOX1 the way a user takes it: installed to a
# scratch prefix (and as a subdirectory, with the linker's own whole-archive
# flags as for CMake before 3.24), with the examples built against it; made
# into its Debian packages, checked with lintian, their shared libraries
# tried from a scratch prefix and the packages installed and tried.
#
#   JOBS=N bash tools/test.sh        N jobs for each build and test run (default: nproc)
set -e
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-$(nproc)}
case "$jobs" in
'' | *[!0-9]* | 0) echo "JOBS must be a number of jobs, not '$jobs'" >&2; exit 2 ;;
esac
export JOBS=$jobs
# strace and setpriv (util-linux) for the record files' end-to-end cases;
# chromium-headless-shell, librsvg2-bin, libpng-dev and fonts-dejavu-core for
# the pictures' check.
qox1_extra_packages="clang clang-format pkg-config strace util-linux lintian dpkg-dev file
    chromium-headless-shell librsvg2-bin libpng-dev fonts-dejavu-core"
source tools/packages.sh
# A golden screen is compared here, never written.
unset QOX1_UPDATE_GOLDEN
# The record files' tests of a link planted in a shared folder need the
# kernel's protection of such links, on in Debian unless a container turned
# it off; as root, it is put back on.
if [ "$(cat /proc/sys/fs/protected_symlinks 2>/dev/null)" = 0 ] && [ "$(id -u)" = 0 ]; then
    echo 1 >/proc/sys/fs/protected_symlinks || echo "cannot turn fs.protected_symlinks on" >&2
fi

echo "== clang-format"
mapfile -d '' sources < <(git ls-files -z -- '*.cpp' '*.h')
[ "${#sources[@]}" -gt 0 ] || { echo "FAIL: no tracked C++ files to check: not a git checkout?" >&2; exit 1; }
unformatted=""
for file in "${sources[@]}"; do
    clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted="$unformatted $file"
done
if [ -n "$unformatted" ]; then
    echo "FAIL: not as clang-format lays them out (run clang-format -i on them):$unformatted" >&2
    exit 1
fi

# ctest, failing on a test that was skipped as well as on one that failed:
# every test runs here, with what it needs installed above.
ctest_every() {
    local log status
    log=$(mktemp)
    set +e
    ctest "$@" | tee "$log"
    status=${PIPESTATUS[0]}
    set -e
    if grep -q '(Skipped)' "$log"; then
        echo "FAIL: tests were skipped:" >&2
        grep '(Skipped)' "$log" >&2
        status=1
    fi
    rm -f "$log"
    return "$status"
}

for preset in default asan; do
    echo "== $preset build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j"$jobs"
    ctest_every --preset "$preset" -j"$jobs"
done
echo "== clang build (unit tests only: the terminal tests ran above)"
cmake --preset clang >/dev/null
cmake --build --preset clang -j"$jobs"
ctest_every --preset clang -j"$jobs" -E '^e2e_'


work=$(mktemp -d "${TMPDIR:-/tmp}/qox1-user.XXXXXX")
installed_debs=""
cleanup() {
    # The packages go again, whatever happened once they were put in.
    if [ -n "$installed_debs" ]; then
        dpkg -P $installed_debs >/dev/null || echo "FAIL: could not remove the packages$installed_debs" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT
prefix=$work/prefix
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# With no terminal the terminal host, which runs before main, says so and
# ends the program: its start-up was linked in and ran.
expect_no_terminal() {
    local out
    if out=$(setsid -w "$1" </dev/null 2>&1); then
        fail "$1 ran with no terminal"
    fi
    grep -q "no terminal" <<<"$out" || fail "$1 without a terminal said: $out"
}
# A program of a user's own that defines names the library uses inside
# (tests/consumer), built against an installed QOX1 and run with both hosts.
consumer() { # PREFIX BUILD-DIR [CMAKE-ARGUMENTS...]
    local prefix=$1 dir=$2
    shift 2
    cmake -S tests/consumer -B "$dir" -DCMAKE_PREFIX_PATH="$prefix" "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
    ctest --test-dir "$dir" --output-on-failure --no-tests=error
}

echo "== install, and the examples built against the installed package"
cmake --install build --prefix "$prefix" >/dev/null
cmake -S examples -B "$work/examples" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/examples" -j"$jobs"
ctest --test-dir "$work/examples" --output-on-failure --no-tests=error
echo "== the installed static libraries: global symbols, and a program with names of its own"
bash tools/check_symbols.sh "$prefix"
consumer "$prefix" "$work/consumer-static"

echo "== the examples built through pkg-config"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
mkdir "$work/pc"
g++ -std=c++20 -Wall -Wextra -Werror -o "$work/pc/contact_test" examples/contact_test.cpp examples/contact.cpp \
    $(pkg-config --cflags --libs qox1-script)
"$work/pc/contact_test"
g++ -std=c++20 -Wall -Wextra -Werror -o "$work/pc/contact_card" examples/contact_card.cpp examples/contact.cpp \
    $(pkg-config --cflags --libs qox1 qox1-terminal)
expect_no_terminal "$work/pc/contact_card"
unset PKG_CONFIG_PATH

echo "== the contact card in tmux: fill it in, save it, quit"
(
    . tests/e2e/lib.sh "$work/examples/contact_card"
    e2e_start
    e2e_run card.txt
    wait_for "Contact card" 10
    send Enter                            # Edit
    send "grace hopper" Enter "5550123456" Enter "999" Enter
    wait_for "Age must be 0 to 130" 5
    send C-h "85" Enter                   # Ctrl+Backspace empties the field
    send S                                # Save, on the menu again
    wait_for "Saved." 5
    send Q
    e2e_wait_exit 10
    [ "$EXIT_STATUS" = 0 ] || fail "contact_card ended with status $EXIT_STATUS"
    expect_terminal_restored
    printf 'GRACE HOPPER\n(555)012-3456\n85\n' | cmp -s - "$E2E_DIR/card.txt" ||
        fail "card.txt holds: $(cat "$E2E_DIR/card.txt" 2>&1)"
    pass "the card was filled in and saved"
)

# As for CMake before 3.24, which has no $<LINK_LIBRARY:WHOLE_ARCHIVE>: the
# terminal host taken whole with the linker's own flags, in the build tree
# and in an install made from it.
echo "== QOX1 as a subdirectory of a user's project (CMake 3.16's policies, QOX1_LEGACY_WHOLE_ARCHIVE), then installed"
mkdir "$work/sub"
cat >"$work/sub/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.16)
project(user LANGUAGES CXX)
add_subdirectory("$root" qox1)
add_subdirectory("$root/examples" examples)
CMAKE
# Without GoogleTest in reach: a user's project does not need it.
cmake -S "$work/sub" -B "$work/sub/build" -G "Unix Makefiles" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DQOX1_LEGACY_WHOLE_ARCHIVE=ON -DQOX1_INSTALL=ON >/dev/null
cmake --build "$work/sub/build" -j"$jobs"
grep -q -- "-Wl,--whole-archive," "$work/sub/build/examples/CMakeFiles/contact_card.dir/link.txt" ||
    fail "QOX1_LEGACY_WHOLE_ARCHIVE: contact_card is not linked with -Wl,--whole-archive"
ctest --test-dir "$work/sub/build/examples" --output-on-failure --no-tests=error
expect_no_terminal "$work/sub/build/examples/contact_card"
if cmake --build "$work/sub/build" --target help | grep -qE 'qox1_tests|qox1demo'; then
    fail "a user's build holds QOX1's own tests or demonstration"
fi
cmake --install "$work/sub/build" --prefix "$work/legacy" >/dev/null
cmake -S examples -B "$work/legacy-examples" -G "Unix Makefiles" -DCMAKE_PREFIX_PATH="$work/legacy" >/dev/null
cmake --build "$work/legacy-examples" -j"$jobs"
grep -q -- "-Wl,--whole-archive," "$work/legacy-examples/CMakeFiles/contact_card.dir/link.txt" ||
    fail "an install made with QOX1_LEGACY_WHOLE_ARCHIVE does not link contact_card with -Wl,--whole-archive"
ctest --test-dir "$work/legacy-examples" --output-on-failure --no-tests=error
expect_no_terminal "$work/legacy-examples/contact_card"

echo "== Debian packages, and lintian on them"
bash tools/debs.sh "$work/debs"
debs=("$work"/debs/*.deb)
lintian --fail-on error,warning "${debs[@]}" >"$work/lintian.txt" 2>&1 || lintian_status=$?
grep -v "running with root privileges" "$work/lintian.txt" || true
if [ -n "${lintian_status:-}" ] || grep -qE '^[EW]: ' "$work/lintian.txt"; then
    fail "lintian found errors or warnings in the packages"
fi
echo "lintian: no errors or warnings in $(basename -a "${debs[@]}" | tr '\n' ' ')"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
lib=usr/lib/$multiarch
for deb in "${debs[@]}"; do
    package=$(dpkg-deb -f "$deb" Package)
    dpkg-deb -c "$deb" | awk -v p="$package" '{print p, $6}'
done >"$work/debs.list"
for want in "libqox1-1 $lib/libqox1.so.1" "libqox1-1 $lib/libqox1-script.so.1" "libqox1-1 $lib/libqox1-terminal.so.1" \
    "libqox1-dev $lib/libqox1.a" "libqox1-dev $lib/libqox1-terminal.a" "libqox1-dev $lib/libqox1-script.a" \
    "libqox1-dev $lib/libqox1.so" "libqox1-dev usr/include/qox1/qox1.h" "libqox1-dev usr/include/qox1/version.h" \
    "libqox1-dev $lib/cmake/qox1/qox1Config.cmake" "libqox1-dev $lib/pkgconfig/qox1.pc" \
    "libqox1-dev usr/share/doc/libqox1-dev/README.md" "qox1-tools usr/bin/qox1demo" "qox1-tools usr/bin/qox1-replay" \
    "qox1-tools usr/bin/qox1-screenshots"; do
    grep -qxF "${want% *} ./${want#* }" "$work/debs.list" || fail "the package ${want% *} lacks /${want#* }"
done
if awk '{print $2}' "$work/debs.list" | grep -E '\.h$' | grep -vqE '^\./usr/include/qox1/[a-z0-9]+\.h$'; then
    fail "the packages hold headers other than the public ones"
fi

echo "== the shared libraries from a scratch prefix, linked as Ubuntu's linker does (--as-needed)"
shared=$work/shared
cmake --install build-deb/shared --prefix "$shared" >/dev/null
cmake -S examples -B "$work/shared-examples" -DCMAKE_PREFIX_PATH="$shared" -DCMAKE_EXE_LINKER_FLAGS=-Wl,--as-needed \
    >/dev/null
cmake --build "$work/shared-examples" -j"$jobs"
ctest --test-dir "$work/shared-examples" --output-on-failure --no-tests=error
expect_no_terminal "$work/shared-examples/contact_card"
bash tools/check_symbols.sh "$shared"
consumer "$shared" "$work/consumer-shared" -DCMAKE_EXE_LINKER_FLAGS=-Wl,--as-needed
export PKG_CONFIG_PATH=$shared/lib/$multiarch/pkgconfig
g++ -std=c++20 -Wall -Wextra -Werror -Wl,--as-needed -Wl,-rpath,"$(pkg-config --variable=libdir qox1)" \
    -o "$work/pc/contact_card_shared" examples/contact_card.cpp examples/contact.cpp \
    $(pkg-config --cflags --libs qox1 qox1-terminal)
expect_no_terminal "$work/pc/contact_card_shared"
unset PKG_CONFIG_PATH

echo "== the Debian packages installed, and the examples built against them in /usr"
if [ "$(id -u)" != 0 ]; then
    echo "(not installed: that needs root)"
else
    installed_debs=$(for deb in "${debs[@]}"; do printf ' %s' "$(dpkg-deb -f "$deb" Package)"; done)
    dpkg -i "${debs[@]}" >/dev/null
    # Shared libraries unless a project asks for static ones.
    for kind in shared static; do
        if [ "$kind" = shared ]; then choose=(); else choose=(-DQOX1_SHARED_LIBS=OFF); fi
        cmake -S examples -B "$work/usr-$kind" "${choose[@]}" >/dev/null
        cmake --build "$work/usr-$kind" -j"$jobs"
        ctest --test-dir "$work/usr-$kind" --output-on-failure --no-tests=error
        expect_no_terminal "$work/usr-$kind/contact_card"
        if readelf -d "$work/usr-$kind/contact_test" | grep -q 'libqox1-script\.so\.1'; then
            [ "$kind" = shared ] || fail "the static contact_test needs libqox1-script.so.1"
        else
            [ "$kind" = static ] || fail "the shared contact_test does not need libqox1-script.so.1"
        fi
    done
    dpkg -P $installed_debs >/dev/null
    installed_debs=""
fi
echo "== the pictures in headless Chromium and rsvg-convert, cell by cell"
bash tools/check_pictures.sh
echo "== all checks passed"
