#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# On a terminal of 24 rows the demonstration shows its whole page: rows 1
# and 2 folded into the first line (date, title and clock), the message row
# and row 25 below; at 25 rows nothing is folded; QOX1_FOLD=0 keeps the
# view of the top 24 rows.
. "$(dirname "$0")/lib.sh" "$1"

# Until row n (1-based) matches the extended regular expression.
wait_row_match() {
    local n=$1 re=$2 what=$3 secs=${4:-5} deadline
    deadline=$(($(date +%s%N) + secs * 1000000000))
    while [ "$(date +%s%N)" -lt "$deadline" ]; do
        row "$n" | grep -Eq -- "$re" && return 0
        sleep 0.05
    done
    fail "$what: row $n is \"$(row "$n")\" after ${secs}s"
}

# The cursor where the terminal has it: "row column", 1-based.
expect_cursor() {
    local y x got
    read -r y x < <(tm display -p '#{cursor_y} #{cursor_x}')
    got="$((y + 1)) $((x + 1))"
    [ "$got" = "$1 $2" ] || fail "$3: the cursor is at $got, not $1 $2"
}

# The first line: the date at the left, the title, the clock at column 71
# (seconds to wait: 5 by default).
folded_line() {
    wait_row_match 1 "^ [0-9]{2}/[0-9]{2}/[0-9]{4} +$1 +[0-9]{2}:[0-9]{2}:[0-9]{2} *$" "$2" "${3:-5}"
    row 1 | cut -c71-78 | grep -Eq '^[0-9]{2}:[0-9]{2}:[0-9]{2}$' || fail "$2: the clock is not at column 71: \"$(row 1)\""
}

e2e_start 80 24
e2e_run
folded_line "QOX1 Demonstration Software -- Main Menu" "the main menu's rows 1 and 2 on one line" 10
expect_style 1 5 "fg=1 bg=7" "the date red on light grey"
expect_style 1 30 "fg=1 bg=7" "the title red on light grey"
expect_style 1 74 "fg=1 bg=7" "the clock red on light grey"
wait_row 24 "Execute the character demonstration program..."
expect_style 24 5 "fg=15 bg=4" "the description white on blue"
wait_row 7 "Character Demonstration Screen."
row 2 | grep -q '^║ .*│.*║$' || fail "row 3 of the page is not on the second line: \"$(row 2)\""
expect_cursor 7 10 "on the first item"
send Down
wait_row 24 "Execute the numeric demonstration program..."
wait_style 9 10 "fg=4 bg=7" "the bar on the second item"
expect_cursor 9 10 "on the second item"
pass "the main menu: date, title and clock on line 1, the description on line 24"

send C
folded_line "QOX1 Character Entry Demonstration" "the data screen's rows 1 and 2 on one line"
wait_row 24 "F1 Help | F2 Jump"
wait_row 23 "Please enter above data..."
wait_row 6 "Please enter the first name."
expect_cursor 4 20 "in the first field"
# The prompt on row 25 needs no other view.
send F2
wait_row 24 "Enter line # to edit >"
folded_line "QOX1 Character Entry Demonstration" "rows 1 and 2 while the jump asks"
expect_cursor 24 25 "at the jump's prompt"
send -l 0
send Enter
wait_row 24 "F1 Help | F2 Jump"
pass "a data screen: date, title and clock on line 1, the message and the key bar on lines 23 and 24"

# At 25 rows the page as it is, at once; folded again back at 24.
tm resize-window -x 80 -y 25
wait_row 2 "QOX1 Character Entry Demonstration"
wait_row_match 1 "^ [0-9]{2}/[0-9]{2}/[0-9]{4} +[0-9]{2}:[0-9]{2}:[0-9]{2} *$" "the date and the clock alone on row 1"
wait_row 25 "F1 Help | F2 Jump"
wait_row 24 "Please enter above data..."
expect_cursor 5 20 "in the first field at 25 rows"
tm resize-window -x 80 -y 24
folded_line "QOX1 Character Entry Demonstration" "folded again at 24 rows"
wait_row 24 "F1 Help | F2 Jump"
pass "25 rows: nothing folded; 24 rows: folded again"

send Escape
wait_row 24 "Go back and edit the above screen..."
send Q
folded_line "QOX1 Demonstration Software -- Main Menu" "the main menu again"
send E
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS, not 0"
[ "$(row 2)" = "Thank you, for giving the QOX1 demo a test-drive!" ] ||
    fail "the closing text does not start on row 2: \"$(row 2)\""
expect_terminal_restored
pass "ends normally"

# The monochrome adapter folds the same rows.
e2e_run NO_COLOR=1
folded_line "QOX1 Demonstration Software -- Main Menu" "rows 1 and 2 on one line, monochrome" 10
expect_style 1 5 "fg=default bg=default reverse" "the date in reverse video"
wait_row 24 "Execute the character demonstration program..."
send E
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS, not 0"
expect_terminal_restored
pass "monochrome: the same fold"

# QOX1_FOLD=0: the top 24 rows, row 25 out of view.
e2e_run QOX1_FOLD=0
wait_row 2 "Main Menu" 10
row 1 | grep -q "Main Menu" && fail "folded with QOX1_FOLD=0: \"$(row 1)\""
screen_text | grep -q "Execute the character" && fail "row 25 in view with QOX1_FOLD=0"
expect_cursor 8 10 "on the first item, unfolded"
send E
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS, not 0"
expect_terminal_restored
pass "QOX1_FOLD=0 shows rows 1-24"
