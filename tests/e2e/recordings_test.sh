#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A recording is a side channel: into a pipe whose reader leaves, a FIFO
# nobody reads or one whose reader stops reading, the program runs on and
# ends as it would, with one line about the recording. However the session
# ends (a break at a wait, the terminal hung up, a kill), what is left
# replays, or says where it was cut.
. "$(dirname "$0")/lib.sh" "$1"
REPLAY=$(dirname "$DEMO")/qox1-replay
[ -x "$REPLAY" ] || fail "no qox1-replay beside $DEMO"

e2e_start
HELPERS=""
stop_helpers() {
    for pid in $HELPERS; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    HELPERS=""
}
trap 'stop_helpers; e2e_cleanup' EXIT

# Into the character screen, a name typed and confirmed, then the action
# bar, back to the main menu and exit.
a_session() {
    enter_name ada
    action_bar
    back_and_exit 15
}

# In and out of the character screen 16 times: a new screen at each wait,
# some 100 KiB of recording.
a_long_session() {
    for _ in $(seq 16); do
        send C
        wait_row 7 "Please enter the first name."
        action_bar
        send Q
        wait_row 2 "Main Menu" 5
    done
    send E
    e2e_wait_exit 15
}

# Each FIFO case: the helpers at its other end, what stderr must say.
fifo="$E2E_DIR/session.fifo"
for case in "reader leaves" "no reader" "reader stops reading" "reader stops reading, a long session"; do
    rm -f "$fifo" "$E2E_DIR/fifo.err"
    mkfifo "$fifo"
    case $case in
    "reader leaves")
        head -c 300 "$fifo" >/dev/null &
        HELPERS=$!
        want="stopped: Broken pipe" ;;
    "no reader")
        want="stopped: no process has the FIFO open for reading" ;;
    "reader stops reading"*)
        # A reader that never reads, and the pipe full before the program
        # comes: nothing it writes can go. A short session waits for it at
        # the end; a long one gives up as soon as it is 64 KiB behind.
        sleep 1000 <"$fifo" &
        HELPERS=$!
        cat /dev/zero >"$fifo" &
        HELPERS="$HELPERS $!"
        want="stopped: nothing read it for 5 seconds"
        [ "$case" = "reader stops reading" ] || want="stopped: its reader fell 64 KiB behind" ;;
    esac
    send "clear" Enter
    e2e_launch QOX1_RECORD="$fifo" "2>$E2E_DIR/fifo.err"
    if [ "$case" = "reader stops reading, a long session" ]; then a_long_session; else a_session; fi
    [ "$EXIT_STATUS" = 0 ] || fail "$case: the program ended with status $EXIT_STATUS"
    grep -qF "qox1demo: recording to $fifo $want" "$E2E_DIR/fifo.err" ||
        fail "$case: stderr says \"$(cat "$E2E_DIR/fifo.err")\", not \"$want\""
    [ "$(wc -l <"$E2E_DIR/fifo.err")" = 1 ] || fail "$case: more than one line on stderr: $(cat "$E2E_DIR/fifo.err")"
    stop_helpers
    pass "a FIFO, $case: the program goes on, ends with status 0 and says $want"
done

# Through a pipe (a shell's >(...)), a whole recording; and replayed from one.
send "clear" Enter
e2e_launch "QOX1_RECORD=>(cat >$E2E_DIR/piped.rec)"
a_session
[ "$EXIT_STATUS" = 0 ] || fail "recording into a pipe: status $EXIT_STATUS"
for _ in $(seq 100); do tail -n 1 "$E2E_DIR/piped.rec" 2>/dev/null | grep -qx end && break; sleep 0.05; done
out=$("$REPLAY" <(cat "$E2E_DIR/piped.rec"))
[ "$out" = identical ] || fail "a recording made through a pipe and read from one: $out"
pass "recorded into a pipe and replayed from one: identical"

# A break request while the program waits for a key, with or without a
# tick at the same point (every tick raised, or the tickless wait).
for tickless in 0 1; do
    send "clear" Enter
    e2e_launch QOX1_TICKLESS=$tickless QOX1_RECORD="$E2E_DIR/break$tickless.rec"
    send C
    wait_row 7 "Please enter the first name."
    send -l abc
    wait_row 5 "ABC"
    sleep 0.3
    kill -INT "$(demo_pid)"
    e2e_wait_exit 10
    [ "$EXIT_STATUS" = 130 ] || fail "SIGINT at a wait: status $EXIT_STATUS"
    out=$("$REPLAY" "$E2E_DIR/break$tickless.rec")
    status=$?
    [ "$status" = 0 ] && [ "$out" = identical ] || fail "SIGINT at a wait (QOX1_TICKLESS=$tickless): $out (status $status)"
    pass "SIGINT at a wait (QOX1_TICKLESS=$tickless) replays: identical"
done

# Killed outright: the recording ends at the last event written, and the
# replay says it was cut off there.
send "clear" Enter
e2e_launch QOX1_RECORD="$E2E_DIR/killed.rec"
send C
wait_row 7 "Please enter the first name."
send -l ab
wait_row 5 "AB"
sleep 0.3
kill -KILL "$(demo_pid)"
e2e_wait_exit 10
send "stty sane; tput rmcup" Enter
last=$(wc -l <"$E2E_DIR/killed.rec")
out=$("$REPLAY" "$E2E_DIR/killed.rec")
status=$?
[ "$status" = 2 ] || fail "a killed session's recording gave status $status: $out"
echo "$out" | grep -q "killed.rec:$last: the recording is cut off after this line (point [0-9]*, tick [0-9]*)" ||
    fail "a killed session's recording ($last lines): $out"
pass "killed outright: $out"

# The terminal hangs up as the recording's end is written: a second SIGHUP
# comes at every write to the recording (strace injects it), the first at
# the first one, at the main menu (in a folder of its own, whose files the
# recording takes in at its start without a write).
if ! command -v strace >/dev/null || ! strace -f -o /dev/null true 2>/dev/null; then
    skip "strace cannot trace here: no hang-up during the recording's end"
else
    rec="$E2E_DIR/hangup.rec"
    send "clear" Enter
    cat >"$E2E_DIR/run" <<EOF
QOX1_RECORD=$rec strace -o /dev/null -P $rec -e trace=write -e inject=write:signal=SIGHUP "$DEMO"
echo "[exit \$?]"
EOF
    send "mkdir hangup && cd hangup && . ../run" Enter
    e2e_wait_exit 10
    [ "$EXIT_STATUS" = 129 ] || fail "hung up: status $EXIT_STATUS"
    out=$("$REPLAY" "$rec")
    status=$?
    [ "$status" = 0 ] && [ "$out" = identical ] || fail "hung up as its end was written: $out (status $status)"
    pass "hung up as its end was written: whole, and identical"
fi
e2e_finish
