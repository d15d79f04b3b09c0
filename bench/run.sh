#!/usr/bin/env bash
# The terminal host's costs, as a report: idle CPU of the running demo in
# tmux, and the time and bytes of one keystroke in the main menu.
#
#   bench/run.sh [build-dir] [seconds]     (defaults: build, 10)
set -eu

build=${1:-build}
secs=${2:-10}
cmake --build "$build" --target qox1demo qox1_pty_keys >/dev/null
build=$(cd "$build" && pwd)
demo=$build/qox1demo
work=$(mktemp -d "${TMPDIR:-/tmp}/qox1-bench.XXXXXX")
sock="qox1-bench-$$"
export TMUX_TMPDIR=$work
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"

echo "== idle CPU in tmux over ${secs} s (main menu, nobody typing)"
printf 'set -g default-terminal "tmux-256color"\nset -g status off\n' >tmux.conf
env -u NO_COLOR LANG=C.UTF-8 tmux -L "$sock" -f tmux.conf new-session -d -x 80 -y 25 "$demo"
for _ in $(seq 100); do
    tmux -L "$sock" capture-pane -p | grep -q "Main Menu" && break
    sleep 0.05
done
pid=$(tmux -L "$sock" display -p '#{pane_pid}')
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
switches() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$pid/status"; }
sleep 1
c0=$(cpu) s0=$(switches) t0=$(date +%s%N)
sleep "$secs"
c1=$(cpu) s1=$(switches) t1=$(date +%s%N)
hz=$(getconf CLK_TCK)
awk -v c=$((c1 - c0)) -v hz="$hz" -v ns=$((t1 - t0)) -v sw=$((s1 - s0)) 'BEGIN {
    s = ns / 1e9
    printf "cpu: %d ticks of 1/%d s in %.2f s = %.3f %% of one core\n", c, hz, s, 100 * c / hz / s
    printf "wake-ups: %.1f a second (the timer runs at 18.2 Hz)\n", sw / s
}'
tmux -L "$sock" kill-server

echo
echo "== one keystroke (Down in the main menu) on an 80 x 25 pseudo-terminal"
"$build/bench/qox1_pty_keys" "$demo" 50
