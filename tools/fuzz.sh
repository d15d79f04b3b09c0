#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets (clang, address and undefined-behaviour
# sanitizers) in build-fuzz and runs each for SECONDS (default 60), starting
# from its seed corpus in fuzz/corpus/. Exits non-zero on any finding: the
# input is saved under build-fuzz/findings/<target>/, its path and its bytes
# (base64) are printed. JOBS=N: the build's jobs (default: nproc).
set -e
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
case "$seconds" in
'' | *[!0-9]*) echo "usage: tools/fuzz.sh [SECONDS]" >&2; exit 2 ;;
esac
jobs=${JOBS:-$(nproc)}
case "$jobs" in
'' | *[!0-9]* | 0) echo "JOBS must be a number of jobs, not '$jobs'" >&2; exit 2 ;;
esac

source tools/packages.sh
# And clang with libFuzzer, which building and testing need not.
missing=""
for p in clang-14 libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" = 0 ]; then
    echo "Installing:$missing"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
  else
    echo "Missing packages:$missing"
    echo "Run: sudo apt-get install -y$missing"
    exit 1
  fi
fi

build="$root/build-fuzz"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DQOX1_FUZZ=ON -DQOX1_WERROR=ON -DQOX1_BUILD_TESTS=OFF -DQOX1_BUILD_EXAMPLES=OFF -DQOX1_INSTALL=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  >/dev/null
cmake --build "$build" --target qox1_fuzzers -j"$jobs"

failed=""
for t in keys picture numeric form recall recording screen_file; do
  work="$build/corpus/$t" findings="$build/findings/$t" log="$build/fuzz_$t.log"
  mkdir -p "$work" "$findings"
  echo "== fuzz_$t for ${seconds}s"
  # New inputs go to the first directory; the seeds are only read.
  if "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -artifact_prefix="$findings/" -print_final_stats=1 "$work" "$root/fuzz/corpus/$t" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$log" | tr '\n' ' '
    echo
  else
    failed="$failed fuzz_$t"
    grep -E '^==[0-9]+==ERROR|^fuzz: |SUMMARY|^artifact_prefix|Test unit written' "$log" || tail -n 30 "$log"
    for f in $(grep -o 'Test unit written to [^ ]*' "$log" | awk '{print $5}'); do
      echo "input $f (base64): $(base64 -w0 "$f")"
    done
    echo "(whole log: $log)"
  fi
done
if [ -n "$failed" ]; then
  echo "Findings in:$failed"
  exit 1
fi
echo "No findings."
