#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws the README's pictures (docs/pictures/*.svg, as committed) and SVGs
# of other screens (the golden screens of tests/golden and a few made-up
# ones) in headless Chromium, and in rsvg-convert, and checks every cell of
# each PNG against its screen: background, foreground and cursor. Fails,
# naming the wrong cells, when a renderer does not show a screen as it is.
#
#   tools/check_pictures.sh [DIR]   DIR keeps the screens, SVGs and PNGs
#
# The browser is chromium-headless-shell or chromium from PATH, or
# $QOX1_CHROMIUM. The checker is built in build-pictures/ (or
# $QOX1_PICTURES_BUILD), a project of its own over this tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
qox1_extra_packages="chromium-headless-shell librsvg2-bin libpng-dev fonts-dejavu-core"
source tools/packages.sh

build=${QOX1_PICTURES_BUILD:-$root/build-pictures}
cmake -S tests/pictures -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target check_pictures -j"${JOBS:-$(nproc)}" >/dev/null
checker=$build/check_pictures

browser=${QOX1_CHROMIUM:-$(command -v chromium-headless-shell || command -v chromium || true)}
[ -n "$browser" ] || { echo "FAIL: no chromium-headless-shell or chromium on PATH (or QOX1_CHROMIUM)" >&2; exit 1; }

if [ $# -gt 0 ]; then
    work=$(mkdir -p "$1" && cd "$1" && pwd)
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/qox1-check-pictures.XXXXXX")
    trap 'rm -rf "$work"' EXIT
fi
rm -rf "$work/screens" "$work/svg" "$work/chromium" "$work/rsvg" "$work/profile"
mkdir -p "$work/screens" "$work/svg" "$work/chromium" "$work/rsvg" "$work/profile"

# The README's pictures are checked as committed, against the screens the
# screenshot tool draws them from; the others are drawn by screen_svg now.
"$checker" scenes docs/pictures "$work/screens"
for s in "$work"/screens/*.screen; do
    name=$(basename "$s" .screen)
    cp "docs/pictures/$name.svg" "$work/svg/$name.svg"
done
mkdir "$work/made"
"$checker" samples "$work/made"
cp tests/golden/*.screen "$work/made/"
"$checker" svg "$work/svg" "$work"/made/*.screen
mv "$work"/made/*.screen "$work/screens/"
rmdir "$work/made"

sandbox=()
[ "$(id -u)" = 0 ] && sandbox=(--no-sandbox)  # Chromium's sandbox refuses root
pairs_chromium=() pairs_rsvg=()
for s in "$work"/screens/*.screen; do
    name=$(basename "$s" .screen)
    png=$work/chromium/$name.png
    "$browser" --headless "${sandbox[@]}" --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --user-data-dir="$work/profile" --hide-scrollbars --force-device-scale-factor=1 \
        --window-size=720,400 --screenshot="$png" "file://$work/svg/$name.svg" >"$work/chromium/$name.log" 2>&1 ||
        { cat "$work/chromium/$name.log" >&2; echo "FAIL: $browser could not draw $name.svg" >&2; exit 1; }
    [ -s "$png" ] || { cat "$work/chromium/$name.log" >&2; echo "FAIL: $browser wrote no $png" >&2; exit 1; }
    pairs_chromium+=("$s" "$png")
    if command -v rsvg-convert >/dev/null; then
        rsvg-convert -w 720 -h 400 -o "$work/rsvg/$name.png" "$work/svg/$name.svg"
        pairs_rsvg+=("$s" "$work/rsvg/$name.png")
    fi
done

status=0
# The checker itself: a picture of another screen is refused.
if "$checker" compare "${pairs_chromium[0]}" "${pairs_chromium[3]}" >/dev/null; then
    echo "FAIL: the checker passed ${pairs_chromium[3]} as a picture of ${pairs_chromium[0]}" >&2
    status=1
fi
echo "== Chromium ($("$browser" --version 2>/dev/null | head -n1))"
"$checker" compare "${pairs_chromium[@]}" || status=1
if [ ${#pairs_rsvg[@]} -gt 0 ]; then
    echo "== rsvg-convert ($(rsvg-convert --version))"
    "$checker" compare "${pairs_rsvg[@]}" || status=1
fi
[ "$status" = 0 ] && echo "ok: every cell of $((${#pairs_chromium[@]} / 2)) pictures as its screen in each renderer"
exit "$status"
