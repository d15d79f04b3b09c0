#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that every tracked C++ file is as clang-format lays it out. Builds
# everything twice, normally and with the address and undefined
# behaviour sanitizers, and runs every test in both builds; builds once more
# with clang. Then checks QOX1 the way a user takes it: installed to a
# scratch prefix (and as a subdirectory), with the examples built against
# it, and packaged for Debian.
set -e
cd "$(dirname "$0")/.."
root=$PWD
qox1_extra_packages="clang clang-format pkg-config strace"
source tools/packages.sh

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

for preset in default asan; do
    echo "== $preset build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j"$(nproc)"
    ctest --preset "$preset" -j2
done
echo "== clang build (unit tests only: the terminal tests ran above)"
cmake --preset clang >/dev/null
cmake --build --preset clang -j"$(nproc)"
ctest --preset clang -j"$(nproc)" -E '^e2e_'

work=$(mktemp -d "${TMPDIR:-/tmp}/qox1-user.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

echo "== install, and the examples built against the installed package"
cmake --install build --prefix "$prefix" >/dev/null
cmake -S examples -B "$work/examples" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/examples" -j"$(nproc)"
ctest --test-dir "$work/examples" --output-on-failure --no-tests=error

echo "== the examples built through pkg-config"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
mkdir "$work/pc"
g++ -std=c++20 -Wall -Wextra -Werror -o "$work/pc/contact_test" examples/contact_test.cpp examples/contact.cpp \
    $(pkg-config --cflags --libs qox1-script)
"$work/pc/contact_test"
g++ -std=c++20 -Wall -Wextra -Werror -o "$work/pc/contact_card" examples/contact_card.cpp examples/contact.cpp \
    $(pkg-config --cflags --libs qox1 qox1-terminal)
# With no terminal the host, which runs before main, says so.
if out=$(setsid "$work/pc/contact_card" </dev/null 2>&1); then
    echo "FAIL: contact_card ran with no terminal" >&2
    exit 1
fi
grep -q "no terminal" <<<"$out" || { echo "FAIL: contact_card without a terminal said: $out" >&2; exit 1; }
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

echo "== QOX1 as a subdirectory of a user's project"
mkdir "$work/sub"
cat >"$work/sub/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(user LANGUAGES CXX)
add_subdirectory("$root" qox1)
add_subdirectory("$root/examples" examples)
CMAKE
# Without GoogleTest in reach: a user's project does not need it.
cmake -S "$work/sub" -B "$work/sub/build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >/dev/null
cmake --build "$work/sub/build" -j"$(nproc)"
ctest --test-dir "$work/sub/build/examples" --output-on-failure --no-tests=error
if cmake --build "$work/sub/build" --target help | grep -qE 'qox1_tests|qox1demo'; then
    echo "FAIL: a user's build holds QOX1's own tests or demonstration" >&2
    exit 1
fi

echo "== Debian package (listed, not installed)"
(cd build && cpack -G DEB -B "$work/deb" >/dev/null)
deb=$(ls "$work"/deb/*.deb)
dpkg-deb -c "$deb" | tee "$work/deb.list" | awk '{print $6}'
for want in usr/lib/libqox1.a usr/lib/libqox1-terminal.a usr/lib/libqox1-script.a usr/include/qox1/qox1.h \
    usr/lib/cmake/qox1/qox1Config.cmake usr/lib/cmake/qox1/qox1ConfigVersion.cmake usr/lib/pkgconfig/qox1.pc; do
    grep -q " \./$want\$" "$work/deb.list" || { echo "FAIL: the package lacks /$want" >&2; exit 1; }
done
if awk '{print $6}' "$work/deb.list" | grep -E '\.h$' | grep -vqE '^\./usr/include/qox1/[a-z0-9]+\.h$'; then
    echo "FAIL: the package holds headers other than the public ones" >&2
    exit 1
fi
echo "== all checks passed"
