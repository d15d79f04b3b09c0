#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A session recorded in a real terminal replays exactly on the script host;
# an edited recording reports its first difference; a broken one is refused.
. "$(dirname "$0")/lib.sh" "$1"
REPLAY=$(dirname "$DEMO")/qox1-replay
[ -x "$REPLAY" ] || fail "no qox1-replay beside $DEMO"

# qox1-replay ARGS: what it says on standard output and on standard error
# in out, its status in status. A sanitizer build's warning about the script
# host's coroutine switches is not the tool's.
run_replay() {
    out=$("$REPLAY" "$@" 2>"$E2E_DIR/replay.err")
    status=$?
    local err
    err=$(grep -v "ASan doesn't fully support makecontext" "$E2E_DIR/replay.err")
    [ -z "$err" ] || out="${out:+$out$'\n'}$err"
}

e2e_start
e2e_launch QOX1_RECORD="$E2E_DIR/session.rec"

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

# Another key in place of the first "a": the first difference names a line,
# and shows the screen the person saw there beside the replay's, which
# --screens writes both of.
awk 'done == 0 && /^key .* 1e 61$/ { sub(/1e 61$/, "30 62"); n++; if (n == 2) done = 1 } { print }' \
    "$E2E_DIR/session.rec" >"$E2E_DIR/edited.rec"
cmp -s "$E2E_DIR/session.rec" "$E2E_DIR/edited.rec" && fail "the edit changed nothing"
mkdir "$E2E_DIR/differ"
out=$("$REPLAY" --screens "$E2E_DIR/differ" "$E2E_DIR/edited.rec")
status=$?
[ "$status" = 1 ] || fail "an edited recording gave status $status: $out"
echo "$out" | grep -q "edited.rec:[0-9]*: " || fail "the difference names no line: $out"
echo "$out" | grep -q "^  expected |║     First Name:  ADA " || fail "the difference shows no recorded screen: $out"
echo "$out" | grep -q "^  actual   |║     First Name:  BDA " || fail "the difference shows no replayed screen: $out"
key=$(echo "$out" | sed -n 's/.*the screen before key \([0-9]*\) differs.*/\1/p')
[ -n "$key" ] || fail "the difference is not at a wait: $out"
at=$(printf %04d $((key - 1)))
grep -q "First Name:  BDA" "$E2E_DIR/differ/$at.screen" || fail "no replayed screen $at.screen of the wait"
grep -q "First Name:  ADA" "$E2E_DIR/differ/$at.expected.screen" || fail "no recorded screen $at.expected.screen"
pass "an edited recording: $(echo "$out" | head -n 1), both screens in $at.screen and $at.expected.screen"

# The same recording through Windows (CR LF line ends), or marked as UTF-8;
# with TMPDIR naming no folder the scratch folder goes to /tmp, as the
# terminal host's files do.
sed 's/$/\r/' "$E2E_DIR/session.rec" >"$E2E_DIR/crlf.rec"
{ printf '\357\273\277'; cat "$E2E_DIR/session.rec"; } >"$E2E_DIR/bom.rec"
for run in "|crlf.rec" "|bom.rec" "TMPDIR=/nonexistent|session.rec"; do
    out=$(cd "$E2E_DIR" && env ${run%%|*} "$REPLAY" "${run#*|}" 2>"$E2E_DIR/replay.err")
    [ "$out" = identical ] || fail "$run: $out $(cat "$E2E_DIR/replay.err")"
done
pass "CR LF, a byte-order mark and TMPDIR=/nonexistent: identical"

# The end of the program is checked as each event is: its point and tick.
sed 's/^exit \([0-9]*\) /exit 1\1 /' "$E2E_DIR/session.rec" >"$E2E_DIR/exit.rec"
out=$("$REPLAY" "$E2E_DIR/exit.rec")
status=$?
[ "$status" = 1 ] || fail "another exit point gave status $status: $out"
echo "$out" | grep -q "exit.rec:[0-9]*: the recorded program ended at point 1[0-9]*, tick [0-9]*; the replay ended at" ||
    fail "another exit point: $out"
pass "another exit point: $out"

# What cannot be used or done is said, with status 2, before anything runs.
: >"$E2E_DIR/plain"
for run in "$E2E_DIR|$E2E_DIR: is a directory, not a recording" \
    "--screens /nonexistent $E2E_DIR/session.rec|qox1-replay: --screens /nonexistent: No such file or directory" \
    "--svg $E2E_DIR/plain $E2E_DIR/session.rec|qox1-replay: --svg $E2E_DIR/plain: not a directory"; do
    run_replay ${run%%|*}
    [ "$status" = 2 ] && [ "$out" = "${run#*|}" ] || fail "qox1-replay ${run%%|*}: \"$out\" (status $status)"
done
pass "a directory as the recording, --screens and --svg that are no folders: status 2"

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

# More than 9999 keys: the screens' names are as wide as the count needs,
# all alike, so that they sort in the order of the session. End, however
# many times, leaves the bar on the last item.
send "clear" Enter
e2e_launch QOX1_RECORD="$E2E_DIR/long.rec"
send -N 10100 End
wait_row 25 "Terminate the QOX1 demonstration" 30
send Home
wait_row 25 "Execute the character demonstration program..." 30
send E
e2e_wait_exit 30
keys=$(grep -c '^key [0-9]* [0-9]* down ' "$E2E_DIR/long.rec")
[ "$keys" -gt 9999 ] || fail "only $keys keys went in"
mkdir "$E2E_DIR/long"
out=$("$REPLAY" --screens "$E2E_DIR/long" "$E2E_DIR/long.rec")
[ "$out" = identical ] || fail "a session of $keys keys: $out"
names=$(ls "$E2E_DIR/long")
[ "$(echo "$names" | sort -n)" = "$names" ] || fail "the screens' names do not sort: $(echo "$names" | tr '\n' ' ')"
[ "$(echo "$names" | tail -n 1)" = "$keys.screen" ] || fail "the last screen is not $keys.screen: $(echo "$names" | tail -n 1)"
echo "$names" | grep -qx 00000.screen || fail "the first screen is not 00000.screen: $(echo "$names" | head -n 1)"
pass "a session of $keys keys: $(echo "$names" | wc -l) screens from 00000.screen to $keys.screen, in order"
