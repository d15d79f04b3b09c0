#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program replays its own recording (QOX1_REPLAY=FILE), with no tool of
# its own: a session recorded in tmux is identical, an edited one gives its
# first difference on standard error with status 1, one it cannot use
# status 2; nothing of the terminal is touched and standard output stays
# empty.
. "$(dirname "$0")/lib.sh" "$1"

e2e_start
e2e_launch QOX1_RECORD="$E2E_DIR/session.rec"
enter_name ada
action_bar
send S
wait_row 24 "Please enter above data..."
action_bar
back_and_exit
[ "$EXIT_STATUS" = 0 ] || fail "the demo exited with $EXIT_STATUS"
pass "a session recorded"

# No terminal: setsid leaves the replay without one, and it runs all the same.
mkdir "$E2E_DIR/screens" "$E2E_DIR/svg"
self_replay "$E2E_DIR/session.rec" QOX1_REPLAY_SCREENS="$E2E_DIR/screens" QOX1_REPLAY_SVG="$E2E_DIR/svg" \
    setsid
[ "$status" = 0 ] && [ "$err" = identical ] && [ -z "$out" ] ||
    fail "the replay said \"$err\", \"$out\" on standard output (status $status)"
grep -q 'Main Menu' "$E2E_DIR/screens/0000.screen" || fail "QOX1_REPLAY_SCREENS: no 0000.screen of the main menu"
grep -q '>QOX1 Demonstration Software -- Main Menu<' "$E2E_DIR/svg/0000.svg" || fail "QOX1_REPLAY_SVG: no 0000.svg"
last=$(printf %04d "$(grep -c '^key [0-9]* [0-9]* down ' "$E2E_DIR/session.rec")")
sed '1,/^screen$/d' "$E2E_DIR/session.rec" | cmp -s - "$E2E_DIR/screens/$last.screen" ||
    fail "the last screen $last.screen is not the recording's final screen"
# The session's save went to the scratch folder of the recording; the
# replay's to a fresh folder of its own, removed afterwards.
[ "$(cat "$E2E_DIR/QOXCDEMO.DAT" | wc -c)" = 147 ] || fail "the recorded session saved no record"
pass "replayed by the program itself: identical, screens in QOX1_REPLAY_SCREENS and QOX1_REPLAY_SVG"

# Another key in place of the first "a".
awk 'done == 0 && /^key .* 1e 61$/ { sub(/1e 61$/, "30 62"); n++; if (n == 2) done = 1 } { print }' \
    "$E2E_DIR/session.rec" >"$E2E_DIR/edited.rec"
mkdir "$E2E_DIR/differ"
self_replay "$E2E_DIR/edited.rec" QOX1_REPLAY_SCREENS="$E2E_DIR/differ"
[ "$status" = 1 ] || fail "an edited recording gave status $status: $err"
echo "$err" | grep -q "^$E2E_DIR/edited.rec:[0-9]*: the screen before key [0-9]* differs" ||
    fail "the difference is not FILE:LINE: $err"
echo "$err" | grep -q "^  expected |║     First Name:  ADA " || fail "no recorded screen: $err"
echo "$err" | grep -q "^  actual   |║     First Name:  BDA " || fail "no replayed screen: $err"
ls "$E2E_DIR/differ" | grep -q '\.expected\.screen$' || fail "no expected screen written"
pass "an edited recording: $(echo "$err" | head -n 1)"

# The exit status is checked at the end.
sed 's/^exit \([0-9]* [0-9]*\) 0$/exit \1 3/' "$E2E_DIR/session.rec" >"$E2E_DIR/status.rec"
self_replay "$E2E_DIR/status.rec"
[ "$status" = 1 ] && echo "$err" | grep -q "status.rec:[0-9]*: exit status 3 recorded, 0 replayed" ||
    fail "another exit status: $err (status $status)"
pass "another exit status: $err"

# What cannot be used: status 2, said before anything runs.
sed 's/^program .*/program other/' "$E2E_DIR/session.rec" >"$E2E_DIR/other.rec"
head -n 3 "$E2E_DIR/session.rec" >"$E2E_DIR/cut.rec"
for run in "$E2E_DIR/other.rec|$E2E_DIR/other.rec:2: a recording of 'other', not of 'qox1demo'" \
    "$E2E_DIR/cut.rec|$E2E_DIR/cut.rec:4: the recording ends within its head" \
    "$E2E_DIR|$E2E_DIR: is a directory, not a recording" \
    "nonexistent.rec|$E2E_DIR/nonexistent.rec: cannot be read: No such file or directory"; do
    self_replay "${run%%|*}"
    [ "$status" = 2 ] && [ "$err" = "${run#*|}" ] || fail "QOX1_REPLAY=${run%%|*}: \"$err\" (status $status)"
done
self_replay "$E2E_DIR/session.rec" QOX1_REPLAY_SCREENS=/nonexistent
[ "$status" = 2 ] && [ "$err" = "QOX1_REPLAY_SCREENS /nonexistent: No such file or directory" ] ||
    fail "QOX1_REPLAY_SCREENS=/nonexistent: \"$err\" (status $status)"
pass "recordings it cannot use, and a screens folder that is not there: status 2"

# Into the character screen, the saved record recalled, and out.
recall_session() {
    send C
    wait_row 7 "Please enter the first name."
    action_bar
    send R
    wait_row 5 "ADA"
    action_bar
    back_and_exit
}

# A second session recalls the record the first one saved: the recording
# carries the working directory's files, and the replay lays them out in
# its fresh folder, so it recalls the same record.
send "clear" Enter
e2e_launch QOX1_RECORD="$E2E_DIR/recall.rec"
recall_session
grep -qx "file 147 QOXCDEMO.DAT" "$E2E_DIR/recall.rec" || fail "the recording does not carry QOXCDEMO.DAT"
grep -q "^file [0-9]* session.rec$" "$E2E_DIR/recall.rec" || fail "the first recording is not carried"
grep -q "^file [0-9]* recall.rec$" "$E2E_DIR/recall.rec" && fail "the recording carries itself"
self_replay "$E2E_DIR/recall.rec"
[ "$status" = 0 ] && [ "$err" = identical ] || fail "a session that recalls: \"$err\" (status $status)"
out=$(cd / && "$(dirname "$DEMO")/qox1-replay" "$E2E_DIR/recall.rec" 2>"$E2E_DIR/replay.err")
[ "$out" = identical ] || fail "qox1-replay of a session that recalls: $out"
pass "a session that recalls an earlier save: identical, by the program and by qox1-replay"

# With no room for files the recording names them; the replay says which
# are missing, and finds them in QOX1_REPLAY_DIR.
send "clear" Enter
e2e_launch QOX1_RECORD="$E2E_DIR/names.rec" QOX1_RECORD_FILES=0
recall_session
grep -qx "absent 147 QOXCDEMO.DAT" "$E2E_DIR/names.rec" || fail "no absent line for QOXCDEMO.DAT"
self_replay "$E2E_DIR/names.rec"
[ "$status" = 1 ] && echo "$err" | grep -qx "  QOXCDEMO.DAT (147 bytes)" ||
    fail "the missing file is not named: \"$err\" (status $status)"
mkdir "$E2E_DIR/given"
cp "$E2E_DIR/QOXCDEMO.DAT" "$E2E_DIR/given/"
self_replay "$E2E_DIR/names.rec" QOX1_REPLAY_DIR="$E2E_DIR/given"
[ "$status" = 0 ] && [ "$err" = identical ] || fail "with QOX1_REPLAY_DIR: \"$err\" (status $status)"
pass "past the bound: the missing file named, and found in QOX1_REPLAY_DIR"
