#!/usr/bin/env bash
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
