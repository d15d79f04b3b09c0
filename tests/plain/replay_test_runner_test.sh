#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The tests of qox1_add_replay_test: a recording that replays passes; one
# whose screens or status are not the program's fails with the difference;
# QOX1_UPDATE_GOLDEN=1 rewrites it from the program's run, its inputs kept,
# and is refused where CI=true.
#
#   replay_test_runner_test.sh CMAKE RUNNER PROGRAM RECORDING
set -u
CMAKE=$1 RUNNER=$2 PROGRAM=$3 RECORDING=$4
dir=$(mktemp -d "${TMPDIR:-/tmp}/qox1-runner.XXXXXX")
trap 'rm -rf "$dir"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
run() { env -u QOX1_UPDATE_GOLDEN -u CI "$@" "$CMAKE" -DQOX1_PROGRAM="$PROGRAM" -DQOX1_RECORDING="$rec" -P "$RUNNER" 2>&1; }
inputs() { grep -E '^(tick|key|break|now|file|data|absent) ' "$1" | cut -d' ' -f1,4-; }

rec=$dir/session.rec
cp "$RECORDING" "$rec"
out=$(run) || fail "a recording that replays: $out"
echo "$out" | grep -q identical || fail "no word of identical: $out"

# Another exit status and another last row of the final screen than the
# program gives: the test fails and shows the difference.
sed -e 's/^exit \([0-9]* [0-9]*\) 0$/exit \1 4/' "$RECORDING" >"$rec"
out=$(run) && fail "a recording of another status passed: $out"
echo "$out" | grep -q "session.rec:[0-9]*: exit status 4 recorded, 0 replayed" || fail "no difference shown: $out"
awk '/^screen$/ { s = 1 } s && /^\|/ && !done { sub(/^\|./, "|#"); done = 1 } { print }' "$RECORDING" >"$rec"
cmp -s "$RECORDING" "$rec" && fail "the final screen's edit changed nothing"
out=$(run) && fail "a recording of another final screen passed: $out"
echo "$out" | grep -q "the final screen differs from the recorded one" || fail "no screen diff: $out"
echo "$out" | grep -q "^  expected |#" || fail "the screen diff shows no rows: $out"

# Brought up to date: the inputs stay, the test passes again.
sed -e 's/^exit \([0-9]* [0-9]*\) 0$/exit \1 4/' "$RECORDING" >"$rec"
out=$(run CI=true QOX1_UPDATE_GOLDEN=1) && fail "QOX1_UPDATE_GOLDEN=1 with CI=true passed: $out"
echo "$out" | grep -q "refused where CI=true" || fail "CI=true: $out"
grep -q "^exit [0-9]* [0-9]* 4$" "$rec" || fail "CI=true changed the recording"
out=$(run QOX1_UPDATE_GOLDEN=1) || fail "QOX1_UPDATE_GOLDEN=1: $out"
grep -q "^exit [0-9]* [0-9]* 0$" "$rec" || fail "the exit status was not rewritten"
[ "$(inputs "$rec" | grep -c '^key')" = "$(inputs "$RECORDING" | grep -c '^key')" ] ||
    fail "the keys changed: $(diff <(inputs "$RECORDING") <(inputs "$rec"))"
[ "$(inputs "$rec" | grep '^key')" = "$(inputs "$RECORDING" | grep '^key')" ] || fail "the keys changed"
out=$(run) || fail "the rewritten recording does not replay: $out"
[ ! -e "$rec.new" ] || fail "the new recording was left beside it"
echo "ok: replayed, differences shown, rewritten with QOX1_UPDATE_GOLDEN=1 (refused with CI=true)"
