#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The mouse and pastes in a real terminal: a click opens a screen, a paste
# types into a field and nowhere else, the terminal's mouse reports and
# bracketed paste are on only while the program runs (and has the mouse on),
# off again at exit, at a stop and after a crash, and a recording of clicks
# and pastes replays exactly.
. "$(dirname "$0")/lib.sh" "$1"
REPLAY=$(dirname "$DEMO")/qox1-replay

e2e_start
send "ulimit -c 0" Enter
# The shell's own bracketed paste would mix its modes with the program's.
send "bind 'set enable-bracketed-paste off'" Enter

# What the program writes to the terminal, from here on.
BYTES=$E2E_DIR/pane.bytes
tm pipe-pane -o "cat >>'$BYTES'"

mouse_flag() { tm display -p '#{mouse_standard_flag}#{mouse_sgr_flag}'; }
# The last time the program set or reset each mode, in what it wrote: h or l.
last_mode() { grep -ao $'\e\\['"?$1"'[hl]' "$BYTES" | tail -1 | tail -c 2; }
# An SGR report of the left button pressed and released on (row, column).
click() { send -l $'\e'"[<0;$2;$1M"$'\e'"[<0;$2;$1m"; }

e2e_launch
[ "$(mouse_flag)" = 11 ] || fail "the demonstration turned the mouse on, but the terminal reports no clicks ($(mouse_flag))"
[ "$(last_mode 2004)" = h ] || fail "bracketed paste is not on while the program runs"
pass "mouse reports (SGR) and bracketed paste on while the program runs"

# A paste of the numeric screen's hot key at the main menu chooses nothing.
tm set-buffer "n"
tm paste-buffer -p
sleep 0.5
row 2 | grep -q "Main Menu" || fail "a paste chose from the main menu"

click 10 12  # "Numeric Demonstration Screen..."
wait_row 2 "QOX1 Numeric Entry Demonstration" 5
pass "a click opens the numeric screen"

# A paste types into the field; its line break leaves the field as Enter
# does, and the question that follows takes no pasted answer.
tm set-buffer $'vega\ny'
tm paste-buffer -p
wait_row 5 "VEGA" 5
wait_row 8 "Stellar name correct ? (Y/N)" 5
sleep 0.5
row 8 | grep -q "Stellar name correct" || fail "the pasted y answered the question"
send y
wait_row 7 "Please enter the number" 5
pass "a paste types into the field, and never answers its question"

# A legacy report (button, column, row as bytes of 32 + the value) is a
# click too: the line jump's "F2 Jump" on row 25, then the magnitude's label.
send -H 1b 5b 4d 20 2c 39 1b 5b 4d 23 2c 39
wait_row 25 "Enter line # to edit" 5
click 17 21
wait_row 7 "Please enter the magnitude" 5
send Escape
wait_row 7 "Please enter the number" 5
pass "legacy mouse reports are clicks too"

# Back to the main menu through the action bar, and out by a click.
send Escape
wait_row 24 "Edit" 5
click 24 56  # Quit
wait_row 2 "Main Menu" 5
click 12 12  # Exit to DOS
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS after Exit to DOS"
[ "$(mouse_flag)" = 00 ] || fail "the mouse reports are still on after the exit"
[ "$(last_mode 1000)" = l ] && [ "$(last_mode 1006)" = l ] || fail "mouse modes not reset at the exit"
[ "$(last_mode 2004)" = l ] || fail "bracketed paste not reset at the exit"
expect_terminal_restored
pass "mouse reports and bracketed paste off after the exit"

# Stopped, the shell's terminal has neither; continued, both come back.
e2e_launch
pid=$(demo_pid)
kill -TSTP "$pid"
wait_for "Stopped" 5
[ "$(mouse_flag)" = 00 ] || fail "stopped, but the terminal still reports the mouse"
[ "$(last_mode 2004)" = l ] || fail "stopped, but bracketed paste is still on"
send "fg" Enter
wait_row 2 "Main Menu" 5
[ "$(mouse_flag)" = 11 ] || fail "continued, but the mouse reports are not back"
[ "$(last_mode 2004)" = h ] || fail "continued, but bracketed paste is not back"
click 8 15
wait_row 2 "QOX1 Character Entry Demonstration" 5
pass "off while stopped, back after SIGCONT"

# A crash: the terminal is put back, mouse and paste modes with it.
kill -ABRT "$pid"
wait_for "Aborted" 10
[ "$(mouse_flag)" = 00 ] || fail "after a crash the terminal still reports the mouse"
[ "$(last_mode 1000)" = l ] && [ "$(last_mode 2004)" = l ] || fail "a crash left the mouse or paste mode on"
[ "$(tm display -p '#{alternate_on}')" = 0 ] || fail "a crash left the alternate screen on"
pass "mouse reports and bracketed paste off after a crash"

# QOX1_MOUSE=0: the program finds no mouse, and the terminal is never put
# in mouse mode; pastes are still pastes.
send "clear" Enter
: >"$BYTES"
e2e_launch QOX1_MOUSE=0
[ "$(mouse_flag)" = 00 ] || fail "QOX1_MOUSE=0, but the terminal reports the mouse"
grep -aq $'\e\\[?1000h' "$BYTES" && fail "QOX1_MOUSE=0, but mouse reports were asked for"
[ "$(last_mode 2004)" = h ] || fail "QOX1_MOUSE=0 turned bracketed paste off too"
click 10 12
sleep 0.5
row 2 | grep -q "Main Menu" || fail "a click acted without a mouse"
send e
e2e_wait_exit 10
expect_terminal_restored
pass "QOX1_MOUSE=0: no mouse, the terminal never in mouse mode"

# Recorded, clicks and a paste replay exactly on the script host.
send "clear" Enter
e2e_launch QOX1_RECORD="$E2E_DIR/mouse.rec"
click 8 20
wait_row 2 "QOX1 Character Entry Demonstration" 5
tm set-buffer $'ada\nlovelace'
tm paste-buffer -p
wait_row 8 "First name correct ? (Y/N)" 5
send y
wait_row 7 "Please enter the last name." 5
send Escape
wait_row 24 "Edit" 5
click 24 56
wait_row 2 "Main Menu" 5
click 12 12
e2e_wait_exit 10
grep -q '^mouse ' "$E2E_DIR/mouse.rec" || fail "the recording holds no mouse event"
grep -q '^key [0-9]* [0-9]* down fc 00$' "$E2E_DIR/mouse.rec" || fail "the recording holds no paste"
out=$("$REPLAY" "$E2E_DIR/mouse.rec") || fail "the replay of clicks and a paste: $out"
[ "$out" = identical ] || fail "the replay says: $out"
pass "a recording of clicks and a paste replays identically"
