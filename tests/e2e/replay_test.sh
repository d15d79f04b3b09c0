#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A session recorded in a real terminal replays exactly on the script host;
# an edited recording reports its first difference; a broken one is refused.
. "$(dirname "$0")/lib.sh" "$1"
REPLAY=$(dirname "$DEMO")/qox1-replay
[ -x "$REPLAY" ] || fail "no qox1-replay beside $DEMO"

e2e_start
e2e_launch QOX1_RECORD="$E2E_DIR/session.rec"

action_bar() {
    send Escape
    wait_row 25 "Go back and edit the above screen..." 5
}

send C
wait_row 7 "Please enter the first name."
send -l ada
send Enter
wait_for "First name correct ? (Y/N)" 5
send y
wait_row 7 "Please enter the last name."
send F1
wait_row 24 "Your outta luck: no help available, press any key..."
send x
wait_row 24 "Please enter above data..."
send F2
wait_row 25 "Enter line # to edit >"
send -l 3
send Enter
wait_row 7 "Please enter the street"
send Escape
wait_row 25 "F1 Help | F2 Jump"
action_bar
send S
wait_row 24 "Please enter above data..."
action_bar
send R
wait_row 5 "ADA"
action_bar
send Q
wait_row 2 "Main Menu"
sleep 1.2  # a clock second or so with nobody typing
send E
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "the demo exited with $EXIT_STATUS"
grep -q '^exit ' "$E2E_DIR/session.rec" || fail "the recording has no end"
pass "a session recorded"

# The replay saves and recalls in a directory of its own, as the session did
# in the scratch folder.
mkdir "$E2E_DIR/replay" "$E2E_DIR/screens" "$E2E_DIR/svg"
out=$("$REPLAY" --dir "$E2E_DIR/replay" --screens "$E2E_DIR/screens" --svg "$E2E_DIR/svg" "$E2E_DIR/session.rec")
status=$?
[ "$status" = 0 ] && [ "$out" = identical ] || fail "replay said \"$out\" (status $status)"
ls "$E2E_DIR/screens" | grep -q '^0000.screen$' || fail "no screen file before the first key"
head -n 1 "$E2E_DIR/screens/0000.screen" | grep -qx 'qox1 screen 1' || fail "0000.screen is not a screen file"
grep -q 'Main Menu' "$E2E_DIR/screens/0000.screen" || fail "0000.screen is not the main menu"
grep -q '>QOX1 Demonstration Software -- Main Menu<' "$E2E_DIR/svg/0000.svg" || fail "0000.svg is not the main menu"
pass "replayed: identical"

# Another key in place of the first "a": the first difference names a line.
awk 'done == 0 && /^key .* 1e 61$/ { sub(/1e 61$/, "30 62"); n++; if (n == 2) done = 1 } { print }' \
    "$E2E_DIR/session.rec" >"$E2E_DIR/edited.rec"
cmp -s "$E2E_DIR/session.rec" "$E2E_DIR/edited.rec" && fail "the edit changed nothing"
out=$("$REPLAY" "$E2E_DIR/edited.rec")
status=$?
[ "$status" = 1 ] || fail "an edited recording gave status $status: $out"
echo "$out" | grep -q "edited.rec:[0-9]*: " || fail "the difference names no line: $out"
pass "an edited recording: $out"

head -n 3 "$E2E_DIR/session.rec" >"$E2E_DIR/cut.rec"
out=$("$REPLAY" "$E2E_DIR/cut.rec")
status=$?
[ "$status" = 2 ] || fail "a truncated recording gave status $status: $out"
pass "a truncated recording: $out"

# A recording that cannot be written stops; the program goes on, and says
# why on standard error once the terminal is back.
send "clear" Enter
e2e_launch QOX1_RECORD=/dev/full "2>$E2E_DIR/full.err"
send E
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "a failed recording changed the exit status to $EXIT_STATUS"
grep -q "recording to /dev/full stopped: No space left on device" "$E2E_DIR/full.err" ||
    fail "no word of the failed recording: $(cat "$E2E_DIR/full.err")"
pass "a recording that cannot be written stops, with one message"
