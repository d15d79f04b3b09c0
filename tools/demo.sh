#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the demonstration program and runs it in this terminal, in the
# current directory (where it keeps its record files). Builds what
# `cmake --install build` installs too. JOBS=N: the build's jobs (default:
# nproc).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
case "$jobs" in
'' | *[!0-9]* | 0) echo "JOBS must be a number of jobs, not '$jobs'" >&2; exit 2 ;;
esac
(
  cd "$root"
  source tools/packages.sh
  cmake --preset default >/dev/null
  cmake --build --preset default --target qox1_installed -j"$jobs" >/dev/null
)
exec "$root/build/qox1demo"
