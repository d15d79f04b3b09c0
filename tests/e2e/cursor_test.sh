#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The cursor's shape follows the BIOS: underline at power-on, block for
# insert mode in a field, and the terminal's own shape back at the end.
. "$(dirname "$0")/lib.sh" "$1"

log=$E2E_DIR/output.log
# Waits until what the program wrote contains the bytes.
wait_output() {
    local bytes=$1 what=$2 deadline=$(($(date +%s) + 5))
    until grep -qF -- "$bytes" "$log" 2>/dev/null; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "$what: never sent $(printf %q "$bytes")"
        sleep 0.05
    done
}

e2e_start
# Everything the program writes to the terminal, as it writes it.
tm pipe-pane -o "cat >>'$log'"
e2e_launch
wait_output $'\e[3 q' "underline cursor at power-on"
[ "$(tm display -p '#{cursor_flag}')" = 1 ] || fail "the cursor is hidden in the main menu"

send C
wait_row 2 "Character Entry" 5
: >"$log"
send IC
wait_output $'\e[1 q' "block cursor in insert mode"
: >"$log"
send IC
wait_output $'\e[3 q' "underline cursor in overwrite mode"
pass "underline, block and underline again"

: >"$log"
kill -TERM "$(demo_pid)"
e2e_wait_exit 10
[ "$EXIT_STATUS" = 143 ] || fail "exit status $EXIT_STATUS, not 143"
# DECSCUSR 0, the shape the user chose, not terminfo's Se (a steady block).
wait_output $'\e[0 q' "the terminal's own cursor at the end"
grep -qF -- $'\e[2 q' "$log" && fail "a steady block forced on the terminal at the end"
expect_terminal_restored
pass "the terminal's own cursor back at the end"
