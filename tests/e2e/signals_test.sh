#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Signals from outside end the program in order, with 128 + the signal and
# the terminal put back; Ctrl-C typed is only a character.
. "$(dirname "$0")/lib.sh" "$1"

e2e_start

for sig in TERM INT HUP; do
    e2e_launch
    pid=$(demo_pid)
    [ -n "$pid" ] || fail "no demo process to signal"
    if [ "$sig" = TERM ]; then
        # Typed, Ctrl-C and Ctrl-Z are keys like any other.
        send C-c C-z C-\\
        send Down
        wait_row 25 "Execute the numeric demonstration program..."
        kill -0 "$pid" 2>/dev/null || fail "typing Ctrl-C ended the program"
    fi
    kill -"$sig" "$pid"
    e2e_wait_exit 10
    want=$((128 + $(kill -l "$sig")))
    [ "$EXIT_STATUS" = "$want" ] || fail "SIG$sig gave exit status $EXIT_STATUS, not $want"
    screen_text | grep -q "Thank you" && fail "SIG$sig printed the closing text"
    screen_text | grep -q "Main Menu" && fail "SIG$sig left the menu on the screen"
    expect_terminal_restored
    pass "SIG$sig ends it with status $want and the terminal restored"
done

# A crash, or another signal that ends a process on the spot: the terminal
# is put back, and the program still dies of it.
send "ulimit -c 0" Enter
for sig in ABRT ILL QUIT USR1; do
    e2e_launch
    kill -"$sig" "$(demo_pid)"
    e2e_wait_exit 10
    want=$((128 + $(kill -l "$sig")))
    [ "$EXIT_STATUS" = "$want" ] || fail "SIG$sig gave exit status $EXIT_STATUS, not $want"
    expect_terminal_restored
    pass "SIG$sig: the terminal restored, the process killed by the signal"
done

# Stopped from outside: the shell's screen while stopped, the demo's after.
e2e_launch
pid=$(demo_pid)
kill -TSTP "$pid"
wait_for "Stopped" 5
[ "$(tm display -p '#{alternate_on}')" = 0 ] || fail "stopped, but still on the demo's screen"
send "fg" Enter
wait_row 2 "Main Menu" 5
wait_row 25 "Execute the character demonstration program..."
send Down
wait_row 25 "Execute the numeric demonstration program..." 5
# SIGSTOP cannot be caught: the shell takes the terminal as it is, and its
# fg continues the demo, which draws its screen again.
kill -STOP "$pid"
wait_for "Stopped" 5
sleep 1.2
send "fg" Enter
wait_row 2 "Main Menu" 5
wait_row 25 "Execute the numeric demonstration program..." 5
screen_text | grep -q "Stopped" && fail "the shell's words are still on the demo's screen"
send Down
wait_row 25 "Terminate the QOX1 demonstration" 5
pass "stopped and continued, the screen and keys come back"
# The shell dropped the rest of the run script when the job stopped: ask
# for the status and the modes by hand.
send Enter
wait_for "QOX Software is not liable" 10
send "echo \"[exit \$?]\"; stty -g >\"$E2E_DIR/stty.after\"" Enter
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS after stopping, not 0"
expect_terminal_restored
pass "ends normally after being stopped"
