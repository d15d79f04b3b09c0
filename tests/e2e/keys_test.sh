#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Keys in a field as the terminal sends them: the editing keys do their
# work, and what is no PC key (keys the PC has not, a terminal's answers to
# queries, C1 codes) leaves neither a character nor a move behind.
. "$(dirname "$0")/lib.sh" "$1"

e2e_start
e2e_launch

send C
wait_row 7 "Please enter the first name."
# What the first name field shows, without the blanks around it.
field() { row 5 | sed 's/.*First Name: *//; s/ *│.*//'; }
cursor() { tm display -p '#{cursor_x},#{cursor_y}'; }
wait_field() {
    local want=$1 what=$2 deadline=$(($(date +%s) + 5))
    until [ "$(field)" = "$want" ]; do
        [ "$(date +%s)" -lt "$deadline" ] || fail "$what: the field shows \"$(field)\", not \"$want\""
        sleep 0.05
    done
}

send -l abcde
wait_field "ABCDE" "typed"
send Left Left
send IC
send -l x
wait_field "ABCXDE" "Left twice, then x inserted"
send BSpace
wait_field "ABCD E" "Backspace pulls the D back over the X"
send C-Left DC
wait_field "BCD E" "Ctrl+Left to the start, Del"
send C-h
wait_field "" "Ctrl+Backspace empties the field"
send IC
send -l fghij
send Left Left
wait_field "FGHIJ" "typed again"
at=$(cursor)
[ "$at" = "22,4" ] || fail "the cursor is at $at, not on the I of FGHIJ (22,4)"
pass "editing keys"

# Keys with no use here, then bytes no key sends.
send F5 F12 M-x C-Up S-F3 F9 C-F2 M-Left C-End
send -H 1b 5d 31 31 3b 72 67 62 3a 30 30 30 30 2f 30 30 30 30 2f 30 30 30 30 07 # OSC 11 reply, BEL
send -H 1b 5d 31 30 3b 72 67 62 3a 66 66 2f 66 66 2f 66 66 1b 5c                # OSC 10 reply, ST
send -H 1b 50 31 24 72 30 6d 1b 5c                                              # DCS status reply
send -H 1b 5f 47 69 3d 31 3b 4f 4b 1b 5c                                        # APC reply
send -H 1b 5b 3f 36 32 3b 32 32 63                                              # device attributes
send -H 1b 5b 3c 30 3b 31 30 3b 35 4d                                           # SGR mouse press
send -H c2 9d 32 3b 74 69 74 6c 65 c2 9c                                        # C1 OSC in UTF-8
send -H c2 9b 39 39 7e                                                          # C1 CSI, no key
# Then a key that moves, so that the screen shows the stray bytes have gone
# through: nothing typed, the cursor one to the right.
send Right
deadline=$(($(date +%s) + 5))
until [ "$(cursor)" = "23,4" ]; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "the cursor is at $(cursor), not 23,4, after the stray bytes and Right"
    sleep 0.05
done
[ "$(field)" = "FGHIJ" ] || fail "stray bytes changed the field to \"$(field)\""
pass "keys the PC has not and terminal answers leave nothing behind"

# The C1 form of an arrow key is that key.
send -H c2 9b 44
deadline=$(($(date +%s) + 5))
until [ "$(cursor)" = "22,4" ]; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "C1 CSI D left the cursor at $(cursor), not 22,4"
    sleep 0.05
done
pass "C1 CSI D is Left"

# Esc alone, after its short delay, ends the form: the question about the
# changed field comes up.
send Escape
wait_for "First name correct ? (Y/N)" 5
send y
wait_row 25 "Go back and edit the above screen..." 5
send Q
wait_row 2 "Main Menu" 5
send E
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS, not 0"
expect_terminal_restored
pass "Esc alone, and the way out"

# A terminal type whose description says Backspace sends ^H, on a terminal
# that sends ^? (its erase character): Backspace still takes one character.
e2e_launch 'TERM=vt100'
send C
wait_row 7 "Please enter the first name."
send -l abc
wait_field "ABC" "typed under vt100"
send BSpace
wait_field "AB" "Backspace under vt100"
send Escape
wait_for "First name correct ? (Y/N)" 5
send y
wait_row 25 "Go back and edit the above screen..." 5
send Q
wait_row 2 "Main Menu" 5
send E
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS, not 0"
pass "Backspace follows the terminal's erase character"
