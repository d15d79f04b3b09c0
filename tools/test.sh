#!/usr/bin/env bash
# Builds everything twice, normally and with the address and undefined
# behaviour sanitizers, and runs every test in both builds.
set -e
cd "$(dirname "$0")/.."
source tools/packages.sh
for preset in default asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$(nproc)"
  ctest --preset "$preset" -j2
done
