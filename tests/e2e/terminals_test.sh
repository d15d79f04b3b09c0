#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Terminals of other kinds and sizes: monochrome when there is no colour,
# line drawing without UTF-8, 24 rows, too small, resized.
. "$(dirname "$0")/lib.sh" "$1"

# Any colour at all in the row's SGR sequences (not counting "default").
row_has_colour() {
    tm capture-pane -p -e -S $(($1 - 1)) -E $(($1 - 1)) |
        grep -oE $'\e\\[[0-9;]*m' | tr -d $'\e[m' | tr ';' '\n' |
        grep -qxE '3[0-8]|4[0-8]|9[0-7]|10[0-7]'
}

leave() {
    send e
    e2e_wait_exit 10
    [ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS, not 0"
    expect_terminal_restored
}

e2e_start

# A terminal that cannot place the cursor: a message, status 1, and the
# terminal as it was.
e2e_run 'TERM=dumb'
e2e_wait_exit 10
[ "$EXIT_STATUS" = 1 ] || fail "TERM=dumb gave status $EXIT_STATUS, not 1"
wait_for "cannot address the cursor" 5
expect_terminal_restored
pass "a dumb terminal is refused"

# NO_COLOR: the monochrome adapter's attributes, and no colour.
e2e_launch 'NO_COLOR=1'
wait_row 8 "Character Demonstration Screen."
expect_style 1 5 "fg=default bg=default reverse" "title band in reverse video"
expect_style 8 10 "fg=default bg=default reverse" "highlighted item in reverse video"
expect_style 10 10 "fg=default bg=default bold" "other items bright"
for r in 1 2 5 8 25; do row_has_colour "$r" && fail "colour on row $r with NO_COLOR set"; done
leave
pass "NO_COLOR gives the monochrome adapter"

# A terminal without colours.
e2e_launch 'TERM=vt100'
wait_row 8 "Character Demonstration Screen."
expect_style 8 10 "fg=default bg=default reverse" "highlighted item in reverse video on a vt100"
for r in 1 5 8; do row_has_colour "$r" && fail "colour on row $r of a vt100"; done
leave
pass "a terminal without colours gives the monochrome adapter"

# Not UTF-8: the frame in the terminal's line drawing, the text as it is.
e2e_launch 'LC_ALL=C'
wait_row 8 "Character Demonstration Screen."
tm capture-pane -p -e -S 4 -E 4 | grep -q $'\x0e' || fail "no shift to the line-drawing set on a frame row in the C locale"
row 5 | grep -q '^x .*x.*x$' || fail "frame row is not drawn with line-drawing characters: \"$(row 5)\""
leave
pass "the C locale draws the frame with line drawing"

# Too small: a notice; keys typed there are dropped, not acted on later;
# the screen back as it was. Unfolded (QOX1_FOLD=0), for the 24 rows below.
e2e_launch QOX1_FOLD=0
tm resize-window -x 70 -y 20
wait_for "80 x 24" 5
wait_for "70 x 20" 5
wait_for "press q to quit" 5
expect_style 1 3 "fg=default bg=default" "the notice in the terminal's own colours"
send Down n
sleep 0.3
tm resize-window -x 80 -y 25
wait_row 2 "Main Menu" 5
wait_row 25 "Execute the character demonstration program..." 5
expect_style 8 10 "fg=4 bg=7" "the bar where it was before the notice"
expect_ground 5 10 "bg=4" "body colours back after the notice"
send Down
wait_style 10 10 "fg=4 bg=7" "keys count again once the screen is back"

# Bigger than the page: the page at the top left, the rest the terminal's.
tm resize-window -x 100 -y 30
wait_style 3 90 "fg=default bg=default" "beyond the page's right edge"
expect_style 28 10 "fg=default bg=default" "below the page"
expect_ground 5 10 "bg=4" "the page itself on a bigger terminal"

# 24 rows, unfolded: the top 24 of the 25, with the cursor's row in view.
tm resize-window -x 80 -y 24
wait_row 1 "/" 5
wait_row 2 "Main Menu" 5
wait_row 10 "Numeric Demonstration Screen..."
send Down
wait_style 12 10 "fg=4 bg=7" "bar moves on 24 rows"
tm resize-window -x 80 -y 25
wait_row 25 "Terminate the QOX1 demonstration" 5
pass "too small, 24 rows and back to 25"
send Enter
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS, not 0"
expect_terminal_restored
pass "ends normally after the resizing"

# 24 rows, unfolded: the jump's prompt on the bottom row moves the view one
# row down only while it is asked; the closing text still starts on row 2.
e2e_launch QOX1_FOLD=0
tm resize-window -x 80 -y 24
wait_row 2 "Main Menu" 5
send C
wait_row 7 "Please enter the first name." 5
send F2
wait_row 24 "Enter line # to edit >" 5
wait_row 1 "QOX1 Character Entry Demonstration" 5
send -l 0
send Enter
wait_row 2 "QOX1 Character Entry Demonstration" 5
row 1 | grep -Eq '^ [0-9]{2}/[0-9]{2}/[0-9]{4}' || fail "the date row is not back at the top: \"$(row 1)\""
send Escape
wait_row 24 "Edit      Save" 5
send Q
wait_row 2 "Main Menu" 5
send E
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS, not 0"
[ "$(row 2)" = "Thank you, for giving the QOX1 demo a test-drive!" ] ||
    fail "on 24 rows the closing text does not start on row 2: \"$(row 2)\""
expect_terminal_restored
pass "24 rows: the view follows the cursor to the bottom row and back"

# At the notice, q or Ctrl-C ends the program as an interrupt does.
tm resize-window -x 80 -y 25
for key in q C-c; do
    e2e_launch
    tm resize-window -x 60 -y 20
    wait_for "press q to quit" 5
    send "$key"
    e2e_wait_exit 10
    [ "$EXIT_STATUS" = 130 ] || fail "$key at the notice gave status $EXIT_STATUS, not 130"
    screen_text | grep -q "Thank you" && fail "$key at the notice printed the closing text"
    expect_terminal_restored
    tm resize-window -x 80 -y 25
    pass "$key at the notice ends the program with status 130"
done
