#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Both data screens in a real terminal: a person typed in, saved, abandoned
# and recalled; a star system saved and its file checked byte by byte; a
# question answered; F1 and F2.
. "$(dirname "$0")/lib.sh" "$1"

e2e_start
e2e_launch

# Keys are sent one step at a time, each after the screen shows that the
# program is ready for it: a question throws away keys typed before it.
answer() {  # text typed into a field, the question it asks, the answer
    send -l -- "$1"
    send Enter
    wait_for "$2" 5
    send "$3"
}

send C
wait_row 2 "QOX1 Character Entry Demonstration"
wait_row 13 "State / Zip:"
wait_row 7 "Please enter the first name."
answer ada "First name correct ? (Y/N)" y
wait_row 7 "Please enter the last name."
answer lovelace "Last name correct ? (Y/N)" n
wait_row 24 "Please enter above data..."
send Enter
wait_for "Last name correct ? (Y/N)" 5  # still changed: asked again
send y
wait_row 7 "Please enter the street"
pass "typed fields with their questions answered"

# F1 in a field, then the screen as it was.
send F1
wait_row 24 "Your outta luck: no help available, press any key..."
send x
wait_row 25 "F1 Help | F2 Jump"
wait_row 24 "Please enter above data..."
pass "F1 in a field"

# F2: numbered fields, a line number, that field edited, the screen back.
send F2
wait_row 25 "Enter line # to edit >"
wait_row 21 "10>"
send -l 4
send Enter
wait_row 7 "Please enter the city name."
answer paris "City correct ? (Y/N)" y
wait_row 11 "PARIS"
wait_row 25 "F1 Help | F2 Jump"
row 21 | grep -q "10>" && fail "the jump's labels are still on the screen"
pass "F2 jumps to a field and back"

action_bar
send S
wait_row 24 "Please enter above data..."
[ "$(stat -c %s "$E2E_DIR/QOXCDEMO.DAT")" = 147 ] || fail "QOXCDEMO.DAT is not 147 bytes"
[ "$(head -c 3 "$E2E_DIR/QOXCDEMO.DAT")" = ADA ] || fail "the first name is not at the start of the file"
[ "$(dd if="$E2E_DIR/QOXCDEMO.DAT" bs=1 skip=63 count=5 2>/dev/null)" = PARIS ] || fail "the city is not at offset 63"
pass "saved"

action_bar
send A
wait_row 24 "Please enter above data..."
row 5 | grep -q ADA && fail "Abandon left the first name on the screen"
action_bar
send R
wait_row 5 "ADA"
wait_row 7 "LOVELACE"
wait_row 11 "PARIS"
pass "abandoned and recalled"

action_bar
send Q
wait_row 2 "Main Menu"
expect_style 8 10 "fg=4 bg=7" "the main menu in its own colours again"

send N
wait_row 2 "QOX1 Numeric Entry Demonstration"
wait_row 7 "Please enter the name"
answer sirius "Stellar name correct ? (Y/N)" y
wait_row 7 "Please enter the number"
answer 2 "System size correct ? (Y/N)" y
wait_row 7 "Please enter the relative"
answer -300 "Relative lux correct ? (Y/N)" y
wait_row 7 "Please enter the absolute"
answer 40000 "Absolute lux correct ? (Y/N)" y
wait_row 7 "Please enter the surface"
answer 9940 "Surface temp correct ? (Y/N)" y
wait_row 7 "Please enter the age of"
answer 242000000 "Stellar age correct ? (Y/N)" y
wait_row 7 "Please enter the magnitude"
answer -1.46 "Magnitude correct ? (Y/N)" y
wait_row 7 "Please enter the distance"
answer 8.6 "Light years correct ? (Y/N)" y
wait_row 25 "Go back and edit the above screen..."
wait_row 19 "        8.600"
send S
wait_row 24 "Please enter above data..."

want="53 49 52 49 55 53 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"  # name, filler
want+=" 02 00 d4 fe"              # system size 2, relative lux -300
want+=" d4 26 00 00"              # surface temperature 9940, before...
want+=" 40 9c"                    # ...absolute lux 40000
want+=" 80 a0 6c 0e"              # stellar age 242000000
want+=" 48 e1 ba bf"              # magnitude -1.46 as an IEEE single
want+=" 33 33 33 33 33 33 21 40"  # light years 8.6 as an IEEE double
got=$(od -An -tx1 -v "$E2E_DIR/QOXNDEMO.DAT" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
[ "$got" = "$want" ] || fail "QOXNDEMO.DAT holds \"$got\", not \"$want\""
pass "the numeric record saved byte by byte"

action_bar
send Q
wait_row 2 "Main Menu"
send E
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
expect_terminal_restored
pass "and out again"
