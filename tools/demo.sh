#!/usr/bin/env bash
# Builds the demonstration program and runs it in this terminal.
set -e
cd "$(dirname "$0")/.."
source tools/packages.sh
cmake --preset default >/dev/null
cmake --build --preset default --target qox1demo -j"$(nproc)" >/dev/null
exec build/qox1demo
