#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Standard output redirected: the closing text goes where it was sent and
# nothing else does. No terminal at all is an error.
. "$(dirname "$0")/lib.sh" "$1"

closing_first="Thank you, for giving the QOX1 demo a test-drive!"
closing_last="QOX Software is not liable for any loss arising from its use."

# No terminal: says so and gives status 1.
setsid -w "$DEMO" </dev/null >"$E2E_DIR/none.out" 2>"$E2E_DIR/none.err"
status=$?
[ "$status" = 1 ] || fail "without a terminal the status is $status, not 1"
grep -q "/dev/tty" "$E2E_DIR/none.err" || fail "without a terminal it did not say so: $(cat "$E2E_DIR/none.err")"
pass "no terminal: a message and status 1"

e2e_start

# Redirected to a file: the file gets the closing text; the screen is left
# cleared with the cursor on row 2, where the shell goes on.
e2e_launch '>closing.txt'
send E
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS, not 0"
[ "$(head -1 "$E2E_DIR/closing.txt")" = "$closing_first" ] ||
    fail "the file does not start with the closing text: $(head -3 "$E2E_DIR/closing.txt")"
[ "$(tail -1 "$E2E_DIR/closing.txt")" = "$closing_last" ] || fail "the file's closing text is cut short"
grep -q $'\e' "$E2E_DIR/closing.txt" && fail "terminal sequences landed in the file"
[ "$(row 2)" = "[exit 0]" ] || fail "row 2 after exit is \"$(row 2)\", not the shell going on"
expect_terminal_restored
pass "stdout to a file gets the closing text"

# A full device: the status says the text did not go out, and standard
# error says why.
e2e_launch '>/dev/full'
send E
e2e_wait_exit 10
[ "$EXIT_STATUS" = 255 ] || fail "stdout to /dev/full gave status $EXIT_STATUS, not 255"
wait_for "cannot write to standard output: No space left on device" 5
expect_terminal_restored
pass "stdout to a full device: status 255 and the reason"

# No folder for temporary files: the closing text still waits for the
# screen to go, then shows on the terminal.
e2e_launch 'TMPDIR=/nonexistent/qox1'
send E
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "with TMPDIR missing the status is $EXIT_STATUS, not 0"
[ "$(row 2)" = "$closing_first" ] || fail "with TMPDIR missing row 2 is \"$(row 2)\", not the closing text"
screen_text | grep -qF "$closing_last" || fail "with TMPDIR missing the closing text is cut short"
expect_terminal_restored
pass "no folder for temporary files: the closing text after the screen"

# Through a pipe: left alone too.
e2e_launch '| cat >piped.txt'
send E
e2e_wait_exit 10
[ "$(head -1 "$E2E_DIR/piped.txt")" = "$closing_first" ] || fail "the pipe did not get the closing text"
pass "stdout to a pipe gets the closing text"

# Through a pipe nobody reads: the closing text cannot go out, so the
# program dies of SIGPIPE as any filter would, with the terminal put back.
e2e_launch '| true; (exit ${PIPESTATUS[0]})'
send E
e2e_wait_exit 10
[ "$EXIT_STATUS" = 141 ] || fail "writing to a closed pipe gave status $EXIT_STATUS, not 141"
expect_terminal_restored
pass "a closed pipe: SIGPIPE, the terminal restored"
