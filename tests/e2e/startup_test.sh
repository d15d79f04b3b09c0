#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# At start-up the first thing on the screen is the program's own: the
# machine's blank power-on page is never sent to the terminal.
. "$(dirname "$0")/lib.sh" "$1"

log=$E2E_DIR/output.log
e2e_start
tm pipe-pane -o "cat >>'$log'"
e2e_launch
wait_row 25 "Execute the character demonstration program..."
deadline=$(($(date +%s) + 5))
until grep -qF "Main Menu" "$log" 2>/dev/null; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "the menu never reached the log of what was written"
    sleep 0.05
done
# Everything sent before the title: the screen set up and the menu's own
# colours, no light grey on black (the power-on page's look).
before=$(sed 's/Main Menu.*//;q' <(tr -d '\n' <"$log"))
case $before in
*$'\e[40m'* | *$'\e[37;40m'*) fail "a black page went out before the menu: $(printf %q "${before: -200}")" ;;
esac
pass "the menu is the first screen drawn"

send E
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS, not 0"
expect_terminal_restored
pass "ends normally"

# Whatever of standard input, output and error is closed, the program runs
# as usual; closed output only means the closing text cannot go out.
for fds in '<&-' '2>&-' '>&-' '<&- >&- 2>&-'; do
    e2e_launch "$fds"
    send Down
    wait_row 25 "Execute the numeric demonstration program..." 5
    send E
    e2e_wait_exit 10
    case $fds in
    '>&-')
        [ "$EXIT_STATUS" = 255 ] || fail "with $fds the status is $EXIT_STATUS, not 255"
        wait_for "cannot write to standard output: Bad file descriptor" 5
        ;;
    '<&- >&- 2>&-') [ "$EXIT_STATUS" = 255 ] || fail "with $fds the status is $EXIT_STATUS, not 255" ;;
    *)
        [ "$EXIT_STATUS" = 0 ] || fail "with $fds the status is $EXIT_STATUS, not 0"
        [ "$(row 2)" = "Thank you, for giving the QOX1 demo a test-drive!" ] || fail "with $fds no closing text"
        ;;
    esac
    expect_terminal_restored
    pass "runs with $fds"
done
