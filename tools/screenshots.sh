#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws the README's pictures of the demonstration (docs/pictures/*.svg) on
# the script host, from the program as it is now. The test
# screenshots_current fails until they are drawn again after a change of
# the screens. JOBS=N: the build's jobs (default: nproc).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
case "$jobs" in
'' | *[!0-9]* | 0) echo "JOBS must be a number of jobs, not '$jobs'" >&2; exit 2 ;;
esac
cd "$root"
source tools/packages.sh
cmake --preset default >/dev/null
cmake --build --preset default --target qox1-screenshots -j"$jobs" >/dev/null
build/qox1-screenshots docs/pictures
echo "docs/pictures: $(ls docs/pictures/*.svg | xargs -n1 basename | tr '\n' ' ')"
