#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A program of one's own (examples/tally) records, replays itself and
# carries its crashes: sessions recorded in tmux replay identically through
# the program (one recalls an earlier save), an edited key shows its first
# difference, and the flight recorder writes a recording for each way to
# fail (and none for a clean end) that replays to "reproduced".
. "$(dirname "$0")/lib.sh" "$1"
DEMO=$(dirname "$DEMO")/examples/tally
[ -x "$DEMO" ] || fail "no examples/tally beside qox1demo"

# key_wait drops keys typed ahead: one key at a time, each seen done.
count_to() {
    local key=$1 count
    shift
    for count in "$@"; do
        send "$key"
        wait_row 10 "$(printf 'Count: %6d' "$count")"
    done
}

launch() {
    e2e_run "$@"
    wait_row 2 "Tally" 10
}

e2e_start
launch QOX1_RECORD="$E2E_DIR/count.rec"
count_to + 1 2 3
send S
wait_row 12 "Saved."
send Q
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "tally exited with $EXIT_STATUS"
expect_terminal_restored
self_replay "$E2E_DIR/count.rec"
[ "$status" = 0 ] && [ "$err" = identical ] || fail "the replay said \"$err\" (status $status)"
pass "recorded and replayed by the program itself: identical"

launch QOX1_RECORD="$E2E_DIR/recall.rec"
send R
wait_row 10 "Count:      3"
count_to - 2
send Q
e2e_wait_exit 10
grep -qx "file 2 TALLY.DAT" "$E2E_DIR/recall.rec" || fail "the recording does not carry TALLY.DAT"
self_replay "$E2E_DIR/recall.rec"
[ "$status" = 0 ] && [ "$err" = identical ] || fail "a session that recalls: \"$err\" (status $status)"
pass "a session that recalls the count saved before it: identical"

# "-" for the recording's "+" (scan code 0c, character 2d, for 0d 2b).
awk 'done == 0 && /^key .* 0d 2b$/ { sub(/0d 2b$/, "0c 2d"); n++; if (n == 2) done = 1 } { print }' \
    "$E2E_DIR/count.rec" >"$E2E_DIR/edited.rec"
cmp -s "$E2E_DIR/count.rec" "$E2E_DIR/edited.rec" && fail "the edit changed nothing"
self_replay "$E2E_DIR/edited.rec"
[ "$status" = 1 ] || fail "an edited key gave status $status: $err"
echo "$err" | grep -q "^$E2E_DIR/edited.rec:[0-9]*: the screen before key 2 differs" ||
    fail "the difference is not at the second key: $err"
echo "$err" | grep -q "^  expected |.*Count:      1" && echo "$err" | grep -q "^  actual   |.*Count:     -1" ||
    fail "the difference shows no screens: $err"
pass "an edited key: $(echo "$err" | head -n 1)"

# A recording as a test (qox1_add_replay_test's runner): one whose
# expected screens and digests are not the program's fails with the screen
# diff; QOX1_UPDATE_GOLDEN=1 rewrites them from the replay, its inputs kept,
# and the test passes; where CI=true it is refused and the file left as it
# was. The recordings: the session as the counting-by-two program showed it
# (recorded anew: other screens, other digests), and one with the digest of
# its third wait edited.
RUNNER=$(cd "$(dirname "$0")/../.." && pwd)/cmake/qox1ReplayTestRun.cmake
replay_test() {
    out=$(env -u QOX1_UPDATE_GOLDEN -u CI "$@" cmake -DQOX1_PROGRAM="$DEMO" -DQOX1_RECORDING="$rec" -P "$RUNNER" 2>&1)
    status=$?
}
inputs() { grep -E '^(tick|key|mouse|break|file|data|absent|buttons) ' "$1" | cut -d' ' -f1,4-; }
(cd "$E2E_DIR" && TALLY_STEP=2 QOX1_REPLAY=count.rec QOX1_REPLAY_RECORD=by-two.rec "$DEMO" </dev/null 2>/dev/null) ||
    fail "the session could not be recorded anew by the counting-by-two program"
awk '/^seen / && ++n == 3 { $4 = "00000000" } { print }' "$E2E_DIR/count.rec" >"$E2E_DIR/digest.rec"
for case in "by-two.rec|the screen before key 2 differs" "digest.rec|the screen before key 3 differs"; do
    rec=$E2E_DIR/${case%%|*}
    cmp -s "$rec" "$E2E_DIR/count.rec" && fail "$rec is the session as recorded"
    cp "$rec" "$rec.before"
    replay_test
    [ "$status" != 0 ] && echo "$out" | grep -q "${case#*|}" ||
        fail "${case%%|*}: the test passed or said no difference: $out"
    [ "${case%%|*}" = digest.rec ] || echo "$out" | grep -q "^  expected |.*Count:      2" ||
        fail "${case%%|*}: no expected screen in the diff: $out"
    replay_test CI=true QOX1_UPDATE_GOLDEN=1
    [ "$status" != 0 ] && echo "$out" | grep -q "refused where CI=true" && cmp -s "$rec" "$rec.before" ||
        fail "${case%%|*}: QOX1_UPDATE_GOLDEN=1 where CI=true: $out (status $status)"
    replay_test QOX1_UPDATE_GOLDEN=1
    [ "$status" = 0 ] || fail "${case%%|*}: QOX1_UPDATE_GOLDEN=1: $out"
    [ "$(inputs "$rec")" = "$(inputs "$rec.before")" ] ||
        fail "${case%%|*}: the inputs changed: $(diff <(inputs "$rec.before") <(inputs "$rec"))"
    [ "$(grep '^seen ' "$rec" | cut -d' ' -f4)" = "$(grep '^seen ' "$E2E_DIR/count.rec" | cut -d' ' -f4)" ] ||
        fail "${case%%|*}: the digests are not the program's: $(diff <(grep '^seen ' "$E2E_DIR/count.rec") <(grep '^seen ' "$rec"))"
    [ ! -e "$rec.new" ] || fail "${case%%|*}: the new recording was left beside it"
    replay_test
    [ "$status" = 0 ] && echo "$out" | grep -q identical || fail "${case%%|*}: rewritten, the test says: $out"
    pass "a recording as a test, ${case%%|*}: its screen diff, refused where CI=true, rewritten and identical"
done

# After a change to the program (here TALLY_STEP=2: + counts by two) the
# session replays with a difference; shrunk, it is shorter and fails the
# same way: at the screen before the same key, the same cells differing
# from the same expectation. And one whose exit status no longer comes.
self_replay "$E2E_DIR/count.rec" TALLY_STEP=2
[ "$status" = 1 ] || fail "the changed program replays the session with status $status: $err"
first=$(echo "$err" | sed -n '1s/^[^ ]*: //p')
rows=$(echo "$err" | grep -E '^  (expected|actual) ')
[[ $first == "the screen before key 2 differs"* ]] && [ "$(echo "$rows" | wc -l)" = 2 ] ||
    fail "the changed program's difference: $err"
shrink() {
    err=$(cd "$E2E_DIR" && env QOX1_REPLAY="$1" QOX1_SHRINK="$2" QOX1_SHRINK_SECONDS=30 "${@:3}" "$DEMO" \
        </dev/null 2>&1 >/dev/null)
    status=$?
    before=$(echo "$err" | sed -n 's/^shrunk: \([0-9]*\) inputs before, \([0-9]*\) after.*/\1/p')
    after=$(echo "$err" | sed -n 's/^shrunk: \([0-9]*\) inputs before, \([0-9]*\) after.*/\2/p')
    [ "$status" = 0 ] && [ -n "$after" ] && [ "$after" -lt "$before" ] || fail "shrinking $1: $err (status $status)"
    [ "$(grep -cE '^(tick|key|break) ' "$2")" = "$after" ] || fail "the report's count is not $2's: $err"
}
shrink "$E2E_DIR/count.rec" "$E2E_DIR/count-short.rec" TALLY_STEP=2
said=$err
self_replay "$E2E_DIR/count-short.rec" TALLY_STEP=2
[ "$status" = 1 ] && [[ $(echo "$err" | sed -n '1s/^[^ ]*: //p') == "the screen before key 2 differs"* ]] &&
    [ "$(echo "$err" | grep -E '^  (expected|actual) ')" = "$rows" ] ||
    fail "the shrunk recording does not fail the same way: $err (status $status)"
pass "a difference after a change, $said; still $(echo "$err" | head -n 1 | cut -d' ' -f2-7)"

sed 's/^exit \([0-9]* [0-9]*\) 0$/exit \1 3/' "$E2E_DIR/count.rec" >"$E2E_DIR/status.rec"
shrink "$E2E_DIR/status.rec" "$E2E_DIR/status-short.rec"
said=$err
self_replay "$E2E_DIR/status-short.rec"
[ "$status" = 1 ] && [[ $err == "$E2E_DIR/status-short.rec:"*": exit status 3 recorded, 0 replayed" ]] ||
    fail "the shrunk recording of another status: $err (status $status)"
pass "another exit status, $said"

# A final screen that differs (one cell of the recorded one edited), as
# written and with CR LF line ends: shrunk, it gives the same difference.
awk '/^text$/ { t = NR } t && NR == t + 5 { sub(/^\| /, "|x") } { print }' "$E2E_DIR/count.rec" >"$E2E_DIR/final.rec"
sed 's/$/\r/' "$E2E_DIR/final.rec" >"$E2E_DIR/final-crlf.rec"
for rec in final.rec final-crlf.rec; do
    self_replay "$E2E_DIR/$rec"
    [ "$status" = 1 ] && [[ $err == *"the final screen differs from the recorded one:"* ]] ||
        fail "$rec: the final screen edited replays with \"$err\" (status $status)"
    rows=$(echo "$err" | sed 1d)
    shrink "$E2E_DIR/$rec" "$E2E_DIR/short-$rec"
    said=$err
    self_replay "$E2E_DIR/short-$rec"
    [ "$status" = 1 ] && [[ $err == *"the final screen differs from the recorded one:"* ]] &&
        [ "$(echo "$err" | sed 1d)" = "$rows" ] || fail "the shrunk $rec: $err (status $status)"
    pass "a final screen that differs, $rec, $said"
done

# A fault key for the recording's second "+" (scan code 0d, character 2b):
# "!" (02 21), which crashes from a code point, and "7" (08 37), which
# crashes in code no loaded object holds, with none. The replay crashes
# where the recording did not; shrunk, the recording crashes so, and
# replays to that crash.
for edit in "02 21" "08 37"; do
    awk -v to="$edit" 'done == 0 && /^key .* 0d 2b$/ { sub(/0d 2b$/, to); n++; if (n == 2) done = 1 } { print }' \
        "$E2E_DIR/count.rec" >"$E2E_DIR/fault.rec"
    self_replay "$E2E_DIR/fault.rec"
    crash=$(echo "$err" | sed -n 's/.*: the replay crashed (\([A-Za-z]*\) at point [0-9]*\(.*\)); the recorded program did not$/\1 at point *\2/p')
    [ "$status" = 1 ] && [ -n "$crash" ] || fail "the fault key $edit replays with \"$err\" (status $status)"
    placed=yes
    [[ $crash == *" in tally+0x"* ]] || placed=no
    [ "$placed" = "$([ "$edit" = "02 21" ] && echo yes || echo no)" ] || fail "the fault key $edit: $err"
    shrink "$E2E_DIR/fault.rec" "$E2E_DIR/fault-short.rec"
    said=$err
    self_replay "$E2E_DIR/fault-short.rec"
    [ "$status" = 0 ] && [[ $err == "reproduced: "$crash ]] || fail "the shrunk recording of $edit: $err (status $status)"
    pass "a crash the recording did not have, $said; $err"
done

# What cannot be shrunk: a session the program replays identically, and a
# difference no shorter recording carries (the program ending at another
# point than recorded).
shrink_refused() {
    err=$(cd "$E2E_DIR" && env QOX1_REPLAY="$1" QOX1_SHRINK="$E2E_DIR/none.rec" "${@:4}" "$DEMO" </dev/null 2>&1 >/dev/null)
    status=$?
    [ "$status" = "$2" ] && [ "$err" = "$1: $3" ] && [ ! -e "$E2E_DIR/none.rec" ] ||
        fail "shrinking $1: \"$err\" (status $status)"
}
shrink_refused "$E2E_DIR/count.rec" 1 "the program replays it identically and ends with status 0: nothing to shrink"
line=$(grep -n '^exit ' "$E2E_DIR/count.rec" | cut -d: -f1)
awk -v n="$line" 'NR == n { $2 = $2 + 1 } { print }' "$E2E_DIR/count.rec" >"$E2E_DIR/point.rec"
shrink_refused "$E2E_DIR/point.rec" 2 \
    "cannot shrink: its first difference (end-point, line $line) is not one a shorter recording carries"
# Runs that do not repeat: in one QOX1_REPLAY_DIR each run of the program
# finds what the run before saved. A session of R + S Q (the count saved
# before it, 3, recalled), its status edited to 3: the replay recalls 3
# and saves 4 where the recording did; its run with the inputs at the
# waits recalls 4 and saves 5, and the replay of that run recalls 5.
launch QOX1_RECORD="$E2E_DIR/resave.rec"
send R
wait_row 10 "Count:      3"
count_to + 4
send S
wait_row 12 "Saved."
send Q
e2e_wait_exit 10
sed 's/^exit \([0-9]* [0-9]*\) 0$/exit \1 3/' "$E2E_DIR/resave.rec" >"$E2E_DIR/resave-3.rec"
mkdir "$E2E_DIR/shared"
shrink_refused "$E2E_DIR/resave-3.rec" 2 \
    "cannot shrink: its run with its inputs at the program's waits does not fail the same way" \
    QOX1_REPLAY_DIR="$E2E_DIR/shared"
pass "nothing to shrink in an identical replay, and an end at another point or runs that do not repeat cannot be: status 1, 2 and 2"

# Each way to end, with the flight recorder on: the key, and the recording's
# last event (none for a clean end). Each crash names its code point, where
# in tally it came from; a replay reproduces it at the same one.
n=0
points=""
for run in '!|crash SIGSEGV' '1|crash SIGABRT' '2|crash SIGFPE' '3|crash SIGBUS' '4|crash SIGILL' \
    '5|crash terminate' '6|crash SIGSEGV' '7|crash SIGILL' 'X|exit 3' 'Q|'; do
    key=${run%%|*} want=${run#*|}
    n=$((n + 1))
    dir="$E2E_DIR/flight$n"
    mkdir "$dir"
    launch QOX1_FLIGHT="$dir"
    count_to + 1 2
    send "$key"
    e2e_wait_exit 10
    expect_terminal_restored
    files=$(ls "$dir")
    if [ -z "$want" ]; then
        [ -z "$files" ] || fail "a clean end wrote $files"
        pass "flight recorder, a clean end: nothing written"
        continue
    fi
    [ "$(echo "$files" | wc -l)" = 1 ] || fail "key $key: not one recording in the folder: $files"
    rec="$dir/$files"
    # Said on the shell's screen, after the terminal was given back (a
    # sanitizer's report after it may push it up into the history).
    screen_text -S - | grep -q "tally: flight recording written to $rec" || fail "key $key: no word of $rec on the screen"
    case $want in
    crash*)
        last=$(tail -n 1 "$rec")
        # Key 7's code, run from an anonymous page, is no loaded object's:
        # its crash line has no code point, and replays by signal and point.
        placed='\ tally\+0x[0-9a-f]+'
        [ "$key" = 7 ] && placed=
        [[ $last =~ ^crash\ [0-9]+\ [0-9]+\ ${want#crash }$placed$ ]] ||
            fail "key $key: the recording ends \"$last\", not ${want} and ${placed:-no code point}"
        point=$(echo "$last" | cut -d' ' -f2) at=$(echo "$last" | cut -d' ' -f5)
        [ -z "$at" ] || points="$points$at "
        self_replay "$rec"
        [ "$status" = 0 ] && [ "$err" = "reproduced: ${want#crash } at point $point${at:+ in $at}" ] ||
            fail "key $key: the replay said \"$err\" (status $status)"
        said=$err
        [ "$key" = '!' ] && segv_rec=$rec segv_point=$point segv_at=$at
        [ "$key" = 6 ] && other_at=$at
        if [ "$key" = '!' ]; then
            # Shrunk: fewer inputs, and the same crash.
            err=$(cd "$E2E_DIR" && QOX1_REPLAY="$rec" QOX1_SHRINK="$dir/short.rec" QOX1_SHRINK_SECONDS=30 "$DEMO" \
                </dev/null 2>&1 >/dev/null)
            status=$?
            [ "$status" = 0 ] || fail "shrinking gave status $status: $err"
            before=$(echo "$err" | sed -n 's/^shrunk: \([0-9]*\) inputs before, \([0-9]*\) after.*/\1/p')
            after=$(echo "$err" | sed -n 's/^shrunk: \([0-9]*\) inputs before, \([0-9]*\) after.*/\2/p')
            [ -n "$after" ] && [ "$after" -lt "$before" ] || fail "not shorter: $err"
            [ "$(grep -cE '^(tick|key|break) ' "$dir/short.rec")" = "$after" ] || fail "the report's count is not the file's"
            [ "$(grep -cE '^(tick|key|break) ' "$rec")" = "$before" ] || fail "the report's first count is not the file's"
            grep -q "^key [0-9]* [0-9]* down 02 21$" "$dir/short.rec" || fail "the fault key was shrunk away"
            self_replay "$dir/short.rec"
            [[ $status == 0 && $err == "reproduced: SIGSEGV at point "*" in $at" ]] ||
                fail "the shrunk recording: \"$err\" (status $status)"
            pass "shrunk from $before inputs to $after, and still $err"
        fi
        # Without the fault key the program does not fail there.
        sed '$d' "$rec" | grep -v "^key [0-9]* [0-9]* [a-z]* [0-9a-f]* $(printf %02x "'$key")$" >"$dir/changed.rec"
        echo "$last" >>"$dir/changed.rec"
        self_replay "$dir/changed.rec"
        [ "$status" = 1 ] || fail "key $key: a recording without the fault key gave status $status: $err"
        ;;
    exit*)
        grep -q "^exit [0-9]* [0-9]* 3$" "$rec" || fail "key $key: no exit line of status 3"
        self_replay "$rec"
        [ "$status" = 0 ] && [ "$err" = identical ] || fail "key $key: the replay said \"$err\" (status $status)"
        said=$err
        ;;
    esac
    pass "flight recorder, key $key: $want, replayed: $said"
done

# Each crash came from a place of its own, whatever the addresses of the run.
[ "$(echo $points | tr ' ' '\n' | sort -u | wc -l)" = 7 ] || fail "the seven crashes' code points are not seven: $points"
pass "seven crashes, seven code points: $points"

# A code point's offset is the address the program's symbols and line
# table give: key 6's fault is in peek(), and where tally has its line
# table, addr2line names the line of !'s write through the bad pointer.
peek=$(nm -C -S --defined-only "$DEMO" | grep ' (anonymous namespace)::peek()$')
[ "$(echo "$peek" | wc -w)" = 5 ] || fail "no one peek() among tally's symbols: $peek"
start=$((16#${peek%% *})) size=$((16#$(echo "$peek" | cut -d' ' -f2))) at=$((16#${other_at#tally+0x}))
[ "$at" -ge "$start" ] && [ "$at" -lt $((start + size)) ] || fail "key 6's code point $other_at is not within peek(): $peek"
said="$other_at within peek()"
if readelf -S "$DEMO" 2>/dev/null | grep -q '\.debug_line'; then
    src=$(cd "$(dirname "$0")/../.." && pwd)/examples/tally.cpp
    want=$(grep -n 'default: \*reinterpret_cast<volatile int \*>(bad_address) = 1' "$src" | cut -d: -f1)
    got=$(addr2line -e "$DEMO" "0x${segv_at#tally+0x}")
    [ -n "$want" ] && [ "$got" = "$src:$want" ] || fail "addr2line on $segv_at: $got, not $src:$want"
    said="$said; addr2line -e tally 0x${segv_at#tally+0x}: $got"
fi
pass "code points as the program's symbols give them: $said"

# The same signal at the same point, from another place: key 6 for key !
# (scan code 07, character 36, for 02 21) is not the crash recorded.
sed 's/^\(key [0-9]* [0-9]* [a-z]*\) 02 21$/\1 07 36/' "$segv_rec" >"$E2E_DIR/elsewhere.rec"
cmp -s "$segv_rec" "$E2E_DIR/elsewhere.rec" && fail "the edit of the fault key changed nothing"
self_replay "$E2E_DIR/elsewhere.rec"
[ "$status" = 1 ] && [ "$err" = "$E2E_DIR/elsewhere.rec: the replay crashed (SIGSEGV at point $segv_point in \
$other_at); the recorded program crashed (SIGSEGV at point $segv_point in $segv_at)" ] ||
    fail "SIGSEGV from another place: \"$err\" (status $status)"
pass "the same signal at the same point from another place is not reproduced: $err"

# A recording from before code points (version 4, a crash line without
# one) compares the signal and the point alone.
sed -e '1s/ 5$/ 4/' -e '$s/ tally+0x[0-9a-f]*$//' "$segv_rec" >"$E2E_DIR/v4.rec"
[ "$(tail -n 1 "$E2E_DIR/v4.rec")" = "crash $segv_point $(tail -n 1 "$segv_rec" | cut -d' ' -f3) SIGSEGV" ] ||
    fail "the version 4 crash line is $(tail -n 1 "$E2E_DIR/v4.rec")"
self_replay "$E2E_DIR/v4.rec"
[ "$status" = 0 ] && [ "$err" = "reproduced: SIGSEGV at point $segv_point" ] ||
    fail "a version 4 crash recording: \"$err\" (status $status)"
sed -e '1s/ 5$/ 4/' -e '$s/ tally+0x[0-9a-f]*$//' "$E2E_DIR/elsewhere.rec" >"$E2E_DIR/v4-elsewhere.rec"
self_replay "$E2E_DIR/v4-elsewhere.rec"
[ "$status" = 0 ] || fail "a version 4 recording, another place: \"$err\" (status $status)"
pass "a version 4 crash recording: $err, and from another place too, since it names none"

# Shrunk, a version 4 crash recording is matched by the signal alone; what
# is written is of the present version, its crash placed.
shrink "$E2E_DIR/v4.rec" "$E2E_DIR/v4-short.rec"
said=$err
self_replay "$E2E_DIR/v4-short.rec"
[ "$status" = 0 ] && [ "$err" = "reproduced: SIGSEGV at point $(tail -n 1 "$E2E_DIR/v4-short.rec" | cut -d' ' -f2) in $segv_at" ] ||
    fail "the shrunk version 4 recording: \"$err\" (status $status)"
pass "a version 4 crash recording $said; $err"
