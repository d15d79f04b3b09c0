#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The main menu in a real terminal: frame, colours, moving, Esc, leaving
# with E, the closing text and the terminal put back.
. "$(dirname "$0")/lib.sh" "$1"

e2e_start
e2e_launch

# The frame: title band, body, the menu and the key line.
wait_row 2 "QOX1 Demonstration Software -- Main Menu"
row 1 | grep -Eq '^ [0-9]{2}/[0-9]{2}/[0-9]{4}( |$)' || fail "no date at the top left: \"$(row 1)\""
wait_row 8 "Character Demonstration Screen."
wait_row 10 "Numeric Demonstration Screen..."
wait_row 12 "Exit to DOS...................."
wait_row 3 "║"
row 5 | grep -q '^║ .*│.*║$' || fail "the frame's sides are not drawn: \"$(row 5)\""
wait_row 25 "Execute the character demonstration program..."

expect_style 1 5 "fg=1 bg=7" "title band red on light grey"
expect_style 2 30 "fg=1 bg=7" "title red on light grey"
expect_ground 5 10 "bg=4" "body blue"
expect_style 5 1 "fg=7 bg=4" "frame light grey on blue"
expect_style 8 10 "fg=4 bg=7" "highlighted item blue on light grey"
expect_style 10 10 "fg=15 bg=4" "other items white on blue"
expect_style 25 5 "fg=15 bg=4" "description white on blue"
pass "frame, items, colours"

# Moving the bar moves the highlight and the description.
send Down
wait_row 25 "Execute the numeric demonstration program..."
wait_style 10 10 "fg=4 bg=7" "second item highlighted after Down"
expect_style 8 10 "fg=15 bg=4" "first item plain after Down"
send End
wait_row 25 "Terminate the QOX1 demonstration and return to DOS..."
send Home
wait_row 25 "Execute the character demonstration program..."
send Up
wait_row 25 "Terminate the QOX1 demonstration"
pass "Down, End, Home, Up"

# Esc leaves the menu, which comes back drawn afresh on its first item.
send Escape
wait_row 25 "Execute the character demonstration program..."
wait_style 8 10 "fg=4 bg=7" "first item highlighted after Esc"
wait_row 2 "Main Menu"
pass "Esc redraws the menu"

# The hot key of Exit ends the program.
send E
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS, not 0"
[ -z "$(row 1 | tr -d ' ')" ] || fail "row 1 is not blank after exit: \"$(row 1)\""
[ "$(row 2)" = "Thank you, for giving the QOX1 demo a test-drive!" ] ||
    fail "closing text does not start on row 2: \"$(row 2)\""
wait_for "QOX Software is not liable for any loss arising from its use."
screen_text | grep -q "Main Menu" && fail "the menu is still on the screen after exit"
expect_terminal_restored
pass "E ends it with the closing text on row 2, status 0, terminal restored"
