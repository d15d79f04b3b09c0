#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A terminal that fails the program: writes to it interrupted, held up or
# lost (made so by strace), after which the screen must come right again;
# and a terminal type that terminfo does not know, named as TERM gives it.
. "$(dirname "$0")/lib.sh" "$1"

REAL_DEMO=$DEMO
e2e_start

# ---- a terminal type terminfo does not know ------------------------------------------
# TERM as set | as the message names it
while IFS='|' read -r term shown; do
    e2e_run "TERM=$term"
    e2e_wait_exit 10
    [ "$EXIT_STATUS" = 1 ] || fail "TERM=$term gave status $EXIT_STATUS, not 1"
    wait_for "the terminal type ($shown) is unknown" 5
    screen_text -J | grep -qxF "qox1demo: the terminal type ($shown) is unknown or cannot address the cursor" ||
        fail "TERM=$term: the message is $(screen_text -J | grep -F 'terminal type' | cat -v)"
    expect_terminal_restored
    pass "TERM=$term: the message names it as $shown"
done <<'TABLE'
unknown-xyz|unknown-xyz
a$'\e'[7mb|a?[7mb
TABLE

# ---- writes to the terminal that fail ------------------------------------------------
command -v strace >/dev/null && strace -o /dev/null -e inject=writev:error=EIO true 2>/dev/null || {
    skip "strace cannot inject a failing write here"
    e2e_finish
}

# The screen as the terminal shows it, below the clock's row: each cell's
# character and look, a blank cell by its ground alone (its background,
# reverse and underline). A blank's foreground shows nowhere, and which one
# it has depends on how the frames fell: the renderer may erase such cells
# in whatever pen it holds.
page() {
    tm capture-pane -p -e -S 1 -E 24 | LC_ALL=C awk '
    function reset() { fg = "d"; bg = "d"; bold = blink = rev = ul = 0 }
    function sgr(p,   ps, n, k, v) {
        n = split(p == "" ? "0" : p, ps, ";")
        for (k = 1; k <= n; ++k) {
            v = ps[k] + 0
            if (v == 0) reset()
            else if (v == 1) bold = 1; else if (v == 4) ul = 1
            else if (v == 5) blink = 1; else if (v == 7) rev = 1
            else if (v == 22) bold = 0; else if (v == 24) ul = 0
            else if (v == 25) blink = 0; else if (v == 27) rev = 0
            else if (v >= 30 && v <= 37) fg = v - 30; else if (v == 39) fg = "d"
            else if (v >= 40 && v <= 47) bg = v - 40; else if (v == 49) bg = "d"
            else if (v >= 90 && v <= 97) fg = v - 82; else if (v >= 100 && v <= 107) bg = v - 92
            else if (v == 38) { fg = ps[k + 2]; k += 2 } else if (v == 48) { bg = ps[k + 2]; k += 2 }
        }
    }
    {
        reset(); n = 0; line = $0; len = length(line); i = 1
        while (i <= len) {
            c = substr(line, i, 1)
            if (c == "\033" && substr(line, i + 1, 1) == "[") {
                j = i + 2
                while (j <= len && substr(line, j, 1) != "m") ++j
                sgr(substr(line, i + 2, j - i - 2)); i = j + 1
                continue
            }
            ch = c; ++i
            while (i <= len && (b = substr(line, i, 1)) >= "\200" && b < "\300") { ch = ch b; ++i }
            ground = "bg=" bg (rev ? " rev" : "") (ul ? " ul" : "")
            look[++n] = ch == " " ? ground : "fg=" fg " " ground (bold ? " bold" : "") (blink ? " blink" : "")
            text[n] = ch
        }
        while (n > 0 && text[n] == " " && look[n] == "bg=d") --n
        out = ""; last = ""
        for (k = 1; k <= n; ++k) {
            if (look[k] != last) { out = out "{" look[k] "}"; last = look[k] }
            out = out text[k]
        }
        print out
    }'
}

# Until the screen is $1 (case $2), for up to $3 seconds.
wait_page() {
    local want=$1 what=$2 secs=$3 deadline
    deadline=$(($(date +%s%N) + secs * 1000000000))
    while [ "$(date +%s%N)" -lt "$deadline" ]; do
        [ "$(page)" = "$want" ] && return 0
        sleep 0.05
    done
    diff <(echo "$want") <(page) | head -20 | cat -v >&2
    fail "$what: the screen did not come right in ${secs}s"
}

# Until strace has made $1 writes fail (case $2), for up to $3 seconds.
wait_injected() {
    local want=$1 what=$2 secs=$3 deadline n
    deadline=$(($(date +%s%N) + secs * 1000000000))
    while [ "$(date +%s%N)" -lt "$deadline" ]; do
        n=$(grep -c 'INJECTED' "$E2E_DIR/strace.log" 2>/dev/null)
        [ "${n:-0}" -ge "$want" ] && return 0
        sleep 0.05
    done
    fail "$what: ${n:-0} writes failed in ${secs}s, not $want"
}

# The demo under strace, with writes to the terminal failing as $1 says
# (the demo's own leak check cannot run under a tracer), up to its main
# menu.
traced_menu() {
    cat >"$E2E_DIR/traced" <<EOF
#!/bin/sh
ASAN_OPTIONS=\${ASAN_OPTIONS:+\$ASAN_OPTIONS:}detect_leaks=0 exec strace -f -o "$E2E_DIR/strace.log" -e trace=writev -e inject=writev:$1 "$REAL_DEMO"
EOF
    chmod 755 "$E2E_DIR/traced"
    DEMO=$E2E_DIR/traced
    e2e_launch
    wait_row 25 "Execute the character demonstration program..."
}

# Without faults first: the main menu with the bar on its second item, as
# every case must show it in the end.
traced_menu "error=EIO:when=65535"
send Down
wait_row 25 "Execute the numeric demonstration program..."
wait_style 10 10 "fg=4 bg=7" "second item highlighted after Down"
want=$(page)
send E
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "without faults, exit status $EXIT_STATUS"

# how the writes fail | how many of them at least | what the case is
while IFS='|' read -r how injected what; do
    traced_menu "$how"
    wait_injected "$injected" "$what" 15
    send Down
    wait_page "$want" "$what" 10
    # Keys after the faults show, whatever the frames before them.
    send Up
    wait_row 25 "Execute the character demonstration program..."
    wait_style 8 10 "fg=4 bg=7" "$what: first item highlighted after Up"
    send Down
    wait_page "$want" "$what" 10
    # On the program's own screen, even where the frame that went there
    # was lost.
    [ "$(tm display -p '#{alternate_on}')" = 1 ] || fail "$what: the terminal is not on the alternate screen"
    send E
    e2e_wait_exit 10
    [ "$EXIT_STATUS" = 0 ] || fail "$what: exit status $EXIT_STATUS"
    expect_terminal_restored
    pass "$what: the screen comes right"
done <<'TABLE'
error=EINTR:when=1+2|2|every other write interrupted
error=EAGAIN:when=1+2|2|every other write held up
error=EIO:when=1|1|the first frame lost
error=EIO:when=1..5|5|the first five frames lost
TABLE

# Frames lost now and then, for good: keys drawn while writes keep failing.
# The program's last writes may be lost too, so the terminal is put back
# here.
traced_menu "error=EIO:when=3+3"
for key in Down Up Down End Home Up Down Down Up Down; do
    send "$key"
    sleep 0.2
done
wait_page "$want" "every third write lost" 10
[ "$(grep -c 'INJECTED' "$E2E_DIR/strace.log")" -ge 3 ] || fail "every third write lost: fewer than 3 writes failed"
send E
e2e_wait_exit 10
send "stty sane; tput rmcup; clear" Enter
wait_for '$' 5
pass "every third write lost: the screen comes right"
e2e_finish
