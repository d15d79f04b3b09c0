#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The terminal host's costs beside a curses form program's, as a report:
# both run on an 80 x 25 pseudo-terminal in the same run, several times,
# and the medians are printed with their ratio (ours / the peer's).
#
#   bench/run.sh [build-dir] [runs] [idle-seconds]     (defaults: build, 5, 10)
set -eu

build=${1:-build}
runs=${2:-5}
idle=${3:-10}
cmake --build "$build" --target qox1demo qox1_pty_bench qox1_bench_peer qox1_bench_floor qox1_bench_floor_static \
    qox1_replay_bench >/dev/null
build=$(cd "$build" && pwd)
# Pages of a program just linked stay dirty in the page cache until written
# back, and would count as the process's own written memory.
sync
out=$(mktemp -d "${TMPDIR:-/tmp}/qox1-bench.XXXXXX")
trap 'rm -rf "$out"' EXIT

for i in $(seq "$runs"); do
    echo "run $i of $runs" >&2
    "$build/bench/qox1_pty_bench" qox1 "$build/qox1demo" "$idle" >>"$out/qox1"
    "$build/bench/qox1_pty_bench" peer "$build/bench/qox1_bench_peer" "$idle" >>"$out/peer"
    # The floor's start-up and exit alone, in the same rounds.
    for floor in floor floor_static; do
        QOX1_BENCH_CYCLES_ONLY=1 "$build/bench/qox1_pty_bench" peer "$build/bench/qox1_bench_$floor" >>"$out/$floor"
    done
done

# The median of a figure's values for one program, read as val[who, name, i].
median='
function median(name, who,    n, i, j, t, v) {
    n = count[who, name]
    if (n == 0) return "-"
    for (i = 1; i <= n; ++i) v[i] = val[who, name, i]
    for (i = 2; i <= n; ++i)
        for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
'
awk -v runs="$runs" "$median"'
function most(name, who,    n, i, m) {
    n = count[who, name]
    if (n == 0) return "-"
    m = val[who, name, 1]
    for (i = 2; i <= n; ++i) if (val[who, name, i] > m) m = val[who, name, i]
    return m
}
FNR == 1 { who = FILENAME ~ /qox1$/ ? "qox1" : "peer" }
{ val[who, $1, ++count[who, $1]] = $2; if (!seen[$1]++) order[++names] = $1 }
END {
    printf "medians of %d runs; ratio = ours / peer\n\n", runs
    printf "%-24s %12s %12s %8s\n", "", "ours", "peer", "ratio"
    for (k = 1; k <= names; ++k) {
        name = order[k]
        if (name ~ /^(bytes|least|excess_max)_/) continue
        a = median(name, "qox1"); b = median(name, "peer")
        r = (a != "-" && b != "-" && b != 0) ? sprintf("%.2f", a / b) : "-"
        printf "%-24s %12s %12s %8s\n", name, a, b, r
    }
    printf "\nbytes per keystroke (median), the least its change needs (median), worst excess over it (all runs)\n"
    printf "%-12s %8s %8s %8s   %8s %8s %8s\n", "", "ours", "least", "excess", "peer", "least", "excess"
    for (k = 1; k <= names; ++k) {
        name = order[k]
        if (name !~ /^bytes_/) continue
        c = substr(name, 7)
        printf "%-12s %8s %8s %8s   %8s %8s %8s\n", c, median(name, "qox1"), median("least_" c, "qox1"),
            most("excess_max_" c, "qox1"), median(name, "peer"), median("least_" c, "peer"),
            most("excess_max_" c, "peer")
    }
}' "$out/qox1" "$out/peer"

# Start-up and exit beside the floor: the least a full-screen program does
# (floor.c), linked against the shared C library as the demonstration is,
# and linked whole; each figure's ratio is to the peer's.
awk "$median"'
FNR == 1 { who = FILENAME; sub(/.*\//, "", who) }
{ val[who, $1, ++count[who, $1]] = $2 }
END {
    printf "\nthe floor (floor.c), medians; ratio = / peer\n\n"
    printf "%-16s %9s %9s %9s %6s %13s %6s\n", "", "ours", "peer", "floor", "ratio", "floor_static", "ratio"
    split("startup_ms startup_cpu_ms exit_ms", names, " ")
    for (k = 1; k <= 3; ++k) {
        name = names[k]
        a = median(name, "qox1"); b = median(name, "peer"); f = median(name, "floor"); s = median(name, "floor_static")
        printf "%-16s %9.4f %9.4f %9.4f %6.2f %13.4f %6.2f\n", name, a, b, f, f / b, s, s / b
    }
}' "$out/qox1" "$out/peer" "$out/floor" "$out/floor_static"

echo
"$build/bench/qox1_replay_bench"
