#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The clock in the title band: the time of day at start-up, in 12-hour
# form, advancing by about one second a second in a real terminal.
. "$(dirname "$0")/lib.sh" "$1"

clock_text() { row 1 | cut -c71-78; }

# hh:mm:ss as seconds into the half day (hour 12 and hour 0 both count as 0).
half_day_seconds() {
    local h m s
    IFS=: read -r h m s <<<"$1"
    echo $(((10#$h % 12) * 3600 + 10#$m * 60 + 10#$s))
}

# b - a on a 12-hour dial, as a signed number of seconds.
dial_diff() {
    local d=$(((($2 - $1) % 43200 + 43200) % 43200))
    [ "$d" -gt 21600 ] && d=$((d - 43200))
    echo "$d"
}

e2e_start
e2e_launch

deadline=$(($(date +%s) + 5))
until clock_text | grep -Eq '^(0[0-9]|1[0-2]):[0-5][0-9]:[0-5][0-9]$'; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "no time in row 1, columns 71-78: \"$(clock_text)\""
    sleep 0.05
done
first=$(clock_text)
wall=$(date +%H:%M:%S)
off=$(dial_diff "$(half_day_seconds "$wall")" "$(half_day_seconds "$first")")
[ "${off#-}" -le 3 ] || fail "the clock shows $first while the time is $wall"
expect_style 1 71 "fg=1 bg=7" "clock red on light grey"
pass "the clock shows the time of day ($first) in 12-hour form"

sleep 3
second=$(clock_text)
step=$(dial_diff "$(half_day_seconds "$first")" "$(half_day_seconds "$second")")
[ "$step" -ge 2 ] && [ "$step" -le 4 ] || fail "in 3 s the clock went from $first to $second"
[ "$(row 1 | cut -c73)$(row 1 | cut -c76)" = "::" ] || fail "colons out of place: \"$(clock_text)\""
pass "the clock went from $first to $second in 3 s"

send e
e2e_wait_exit 10
[ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS, not 0"
