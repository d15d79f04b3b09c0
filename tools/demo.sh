#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the demonstration program and runs it in this terminal, in the
# current directory (where it keeps its record files).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
(
  cd "$root"
  source tools/packages.sh
  cmake --preset default >/dev/null
  cmake --build --preset default --target qox1demo -j"$(nproc)" >/dev/null
)
exec "$root/build/qox1demo"
