# SPDX-License-Identifier: MIT
# Shared helpers for the end-to-end tests: the real program in a detached
# tmux at 80 x 25, driven with send-keys and read back with capture-pane.
#
#   . "$(dirname "$0")/lib.sh" "$1"      # $1: the path of qox1demo
#   e2e_start                            # tmux with a shell, in a scratch folder
#   e2e_launch [VAR=value] ['>out']      # run the demo, wait for the main menu
#   send Down Enter ...                  # tmux key names or text
#   wait_for "Main Menu" 5               # until the screen shows it (seconds)
#   wait_row 25 "Execute" 5              # until row 25 (1-based) shows it
#   expect_style 1 5 "fg=1 bg=7" "title band red on light grey"
#   wait_style 8 10 "fg=4 bg=7" "bar on the first item"   # the same, waiting
#   e2e_wait_exit 10; [ "$EXIT_STATUS" = 0 ]
#   expect_terminal_restored
#   enter_name ada; action_bar; back_and_exit 10    # the demo's character screen
#   self_replay FILE [VAR=value...]      # QOX1_REPLAY=FILE: $out, $err, $status
#
# Every check fails the script with a message and the screen as it was.

set -u

DEMO=${1:?usage: $0 path/to/qox1demo}
case $DEMO in /*) ;; *) DEMO=$PWD/$DEMO ;; esac
[ -x "$DEMO" ] || { echo "FAIL: $DEMO is not an executable" >&2; exit 1; }
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed" >&2; exit 1; }

E2E_NAME=$(basename "$0" .sh)
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/qox1-e2e.XXXXXX")
E2E_SOCKET="qox1-$E2E_NAME-$$"
EXIT_STATUS=
# The server's socket lives in the scratch folder and goes with it.
export TMUX_TMPDIR=$E2E_DIR
unset TMUX

e2e_cleanup() {
    tmux -L "$E2E_SOCKET" kill-server 2>/dev/null
    rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

tm() { tmux -L "$E2E_SOCKET" "$@"; }

fail() {
    echo "FAIL ($E2E_NAME): $*" >&2
    echo "---- screen ----" >&2
    tm capture-pane -p 2>/dev/null | sed 's/^/|/' >&2
    echo "----------------" >&2
    exit 1
}

pass() { echo "ok ($E2E_NAME): $*"; }
# A case that cannot run on this machine: the test goes on, and ends as
# skipped (ctest's SKIP_RETURN_CODE, 77) once every other case has passed;
# CI counts a skip as a failure.
E2E_SKIPPED=""
skip() {
    echo "skip ($E2E_NAME): $*"
    E2E_SKIPPED="$E2E_SKIPPED; $*"
}
# The end of a test with skip cases: status 77 when any case was skipped.
e2e_finish() {
    [ -z "$E2E_SKIPPED" ] || { echo "SKIPPED ($E2E_NAME):${E2E_SKIPPED#;}"; exit 77; }
}

# Starts tmux with a plain shell (prompt "$ ") in the scratch folder.
# Optional: columns, rows (80 x 25 by default), and more VAR=value for the
# shell's environment.
e2e_start() {
    local cols=${1:-80} rows=${2:-25}
    if [ $# -ge 2 ]; then shift 2; else shift $#; fi
    cat >"$E2E_DIR/tmux.conf" <<'EOF'
set -g default-terminal "tmux-256color"
set -g status off
set -sg escape-time 0
set -g history-limit 100
EOF
    env -u NO_COLOR -u TMUX LANG=C.UTF-8 LC_ALL= TERM=xterm-256color "$@" \
        tmux -L "$E2E_SOCKET" -f "$E2E_DIR/tmux.conf" new-session -d -x "$cols" -y "$rows" \
        -c "$E2E_DIR" "env PS1='$ ' HISTFILE=/dev/null bash --norc --noprofile -i" ||
        fail "tmux did not start"
    wait_for '$' 10
}

screen_text() { tm capture-pane -p "$@"; }

# Row n (1-based) of the pane, as text.
row() { tm capture-pane -p -S $(($1 - 1)) -E $(($1 - 1)); }

wait_for() {
    local text=$1 secs=${2:-5} deadline
    deadline=$(($(date +%s%N) + secs * 1000000000))
    while [ "$(date +%s%N)" -lt "$deadline" ]; do
        screen_text | grep -qF -- "$text" && return 0
        sleep 0.05
    done
    fail "waited ${secs}s for \"$text\""
}

wait_row() {
    local n=$1 text=$2 secs=${3:-5} deadline
    deadline=$(($(date +%s%N) + secs * 1000000000))
    while [ "$(date +%s%N)" -lt "$deadline" ]; do
        row "$n" | grep -qF -- "$text" && return 0
        sleep 0.05
    done
    fail "waited ${secs}s for \"$text\" on row $n (it shows \"$(row "$n")\")"
}

send() { tm send-keys "$@"; }

# Runs the demo from the shell, recording the terminal's modes before and
# after and the exit status. Leading VAR=value arguments go into its
# environment; the rest is shell text after the command (redirections).
e2e_run() {
    local envs=''
    while [ $# -gt 0 ] && [[ $1 == [A-Za-z_]*=* ]]; do envs+=" $1"; shift; done
    rm -f "$E2E_DIR/stty.before" "$E2E_DIR/stty.after"
    cat >"$E2E_DIR/run" <<EOF
stty -g >"$E2E_DIR/stty.before"
$envs "$DEMO" $*
echo "[exit \$?]"
stty -g >"$E2E_DIR/stty.after"
EOF
    send "clear; . ./run" Enter
}

# e2e_run, then waits for the main menu.
e2e_launch() {
    e2e_run "$@"
    wait_row 2 "Main Menu" 10
}

# The process id of the running demo (a child of the pane's shell running
# the demo's executable).
demo_pid() {
    local shell exe stat pid ppid rest
    shell=$(tm display -p '#{pane_pid}')
    exe=$(readlink -f "$DEMO")
    for stat in /proc/[0-9]*/stat; do
        read -r pid _ _ ppid rest <"$stat" 2>/dev/null || continue
        [ "$ppid" = "$shell" ] && [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$exe" ] && {
            echo "$pid"
            return
        }
    done
}

# Waits for the demo to end; its status in EXIT_STATUS.
e2e_wait_exit() {
    local secs=${1:-10}
    wait_for "[exit " "$secs"
    EXIT_STATUS=$(screen_text | sed -n 's/.*\[exit \([0-9]*\)\].*/\1/p' | tail -1)
}

# The look of the cell at row, column (1-based) as tmux holds it:
# "fg=N bg=N" (terminal colour numbers, or "default") and any of "bold",
# "blink", "reverse", "underline".
cell_style() {
    local r=$1 want=$2 line i=0 n col=0 c j p
    local fg=default bg=default bold='' blink='' rev='' ul=''
    line=$(tm capture-pane -p -e -N -S $((r - 1)) -E $((r - 1)))
    n=${#line}
    while [ "$i" -lt "$n" ]; do
        c=${line:i:1}
        if [ "$c" = $'\e' ] && [ "${line:i+1:1}" = "[" ]; then
            j=$((i + 2))
            p=
            while [ "$j" -lt "$n" ] && [ "${line:j:1}" != m ]; do p+=${line:j:1}; j=$((j + 1)); done
            i=$((j + 1))
            local -a ps
            IFS=';' read -ra ps <<<"${p:-0}"
            local k=0
            while [ "$k" -lt "${#ps[@]}" ]; do
                local v=${ps[k]:-0}
                case $v in
                0) fg=default bg=default bold='' blink='' rev='' ul='' ;;
                1) bold=1 ;; 4) ul=1 ;; 5) blink=1 ;; 7) rev=1 ;;
                22) bold='' ;; 24) ul='' ;; 25) blink='' ;; 27) rev='' ;;
                3[0-7]) fg=$((v - 30)) ;; 39) fg=default ;;
                4[0-7]) bg=$((v - 40)) ;; 49) bg=default ;;
                9[0-7]) fg=$((v - 90 + 8)) ;; 10[0-7]) bg=$((v - 100 + 8)) ;;
                38) fg=${ps[k + 2]}; k=$((k + 2)) ;;
                48) bg=${ps[k + 2]}; k=$((k + 2)) ;;
                esac
                k=$((k + 1))
            done
            continue
        fi
        col=$((col + 1))
        if [ "$col" -eq "$want" ]; then
            echo "fg=$fg bg=$bg${bold:+ bold}${blink:+ blink}${rev:+ reverse}${ul:+ underline}"
            return
        fi
        i=$((i + 1))
    done
    echo "fg=default bg=default"
}

expect_style() {
    local got
    got=$(cell_style "$1" "$2")
    [ "$got" = "$3" ] || fail "$4: row $1 column $2 is \"$got\", not \"$3\""
}

# A blank cell shows only its ground: the background, and reverse or
# underline where the cell has them; its foreground is nobody's to see, and
# the renderer may erase such a cell rather than write a blank in a pen.
expect_ground() {
    local got
    got=$(cell_style "$1" "$2" | sed -E 's/^fg=[^ ]* //; s/ (bold|blink)//g')
    [ "$got" = "$3" ] || fail "$4: row $1 column $2 shows \"$got\", not \"$3\""
}

# Until the cell has that look (seconds, 5 by default).
wait_style() {
    local secs=${5:-5} deadline
    deadline=$(($(date +%s%N) + secs * 1000000000))
    while [ "$(date +%s%N)" -lt "$deadline" ]; do
        [ "$(cell_style "$1" "$2")" = "$3" ] && return 0
        sleep 0.05
    done
    fail "$4: row $1 column $2 is \"$(cell_style "$1" "$2")\", not \"$3\" after ${secs}s"
}

# The demo's character screen from the main menu: the first name typed and
# confirmed, the last name's prompt up.
enter_name() {
    send C
    wait_row 7 "Please enter the first name."
    send -l "$1"
    send Enter
    wait_for "First name correct ? (Y/N)" 5
    send y
    wait_row 7 "Please enter the last name."
}

# Escape to the character screen's action bar.
action_bar() {
    send Escape
    wait_row 25 "Go back and edit the above screen..." 5
}

# From the action bar back to the main menu, and out of the demo (seconds
# to wait for its end, 10 by default).
back_and_exit() {
    send Q
    wait_row 2 "Main Menu" 5
    send E
    e2e_wait_exit "${1:-10}"
}

# QOX1_REPLAY=FILE [VAR=value...] $DEMO, run in the scratch folder with no
# terminal input: what it says on standard output in out, on standard
# error in err (a sanitizer build's warning about the script host's
# coroutine switches left out), its status in status.
self_replay() {
    local file=$1
    shift
    out=$(cd "$E2E_DIR" && env QOX1_REPLAY="$file" "$@" "$DEMO" </dev/null 2>"$E2E_DIR/self.err")
    status=$?
    err=$(grep -v "ASan doesn't fully support makecontext" "$E2E_DIR/self.err")
}

# After the demo ended: the shell's modes as they were, the cursor shown,
# the normal screen back, and the shell answering.
expect_terminal_restored() {
    [ -s "$E2E_DIR/stty.before" ] && [ -s "$E2E_DIR/stty.after" ] || fail "terminal modes were not recorded"
    cmp -s "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" ||
        fail "terminal modes differ after the demo: $(cat "$E2E_DIR/stty.before") then $(cat "$E2E_DIR/stty.after")"
    [ "$(tm display -p '#{alternate_on}')" = 0 ] || fail "the terminal is still on the alternate screen"
    [ "$(tm display -p '#{cursor_flag}')" = 1 ] || fail "the cursor is still hidden"
    send "echo shell-answers-\$((6 * 7))" Enter
    wait_for "shell-answers-42" 5
}
