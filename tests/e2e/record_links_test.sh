#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A link that the kernel will not follow is not followed by Save either, as
# it is not by Recall: any link on a file system mounted nosymfollow, and,
# where fs.protected_symlinks is set, a link that another user planted in a
# sticky folder open to all, for root to save through.
. "$(dirname "$0")/lib.sh" "$1"

REAL_DEMO=$DEMO
e2e_start

record() { od -An -tx1 -v "$1" | tr -d ' \n'; }
listing() { (cd "$E2E_DIR/$1" && find . -mindepth 1 | sort | tr '\n' ' '); }

# The demo runs in folder $1 of the scratch folder, behind the command $2...
demo_in() {
    local dir=$1
    shift
    {
        echo 'cd "$(dirname "$0")/'"$dir"'" || exit 99'
        printf 'exec'
        printf ' %q' "$@" "$REAL_DEMO"
        echo
    } >"$E2E_DIR/demo-$dir"
    chmod 755 "$E2E_DIR/demo-$dir"
    DEMO=$E2E_DIR/demo-$dir
    e2e_launch
}

# On the character screen, Recall and then Save, each refused with the
# opening error; back to the main menu and out.
both_refused() {
    send C
    wait_row 7 "Please enter the first name."
    for key in R S; do
        send Escape
        wait_row 25 "Go back and edit the above screen..." 5
        send $key
        wait_row 24 "Error opening QOXCDEMO.DAT, press any key" 5
        send x
        wait_row 24 "Please enter above data..." 5
    done
    send Escape
    wait_row 25 "Go back and edit the above screen..." 5
    send Q
    wait_row 2 "Main Menu"
    send E
    e2e_wait_exit 10
    [ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
}

# ---- a file system mounted nosymfollow ----------------------------------------------
# The folder bound over itself with nosymfollow, in a mount namespace of the
# demo's own (a user namespace too when not root).
mkdir -p "$E2E_DIR/nofollow/data"
head -c 147 /dev/zero | tr '\0' 'P' >"$E2E_DIR/nofollow/data/person"
ln -s data/person "$E2E_DIR/nofollow/QOXCDEMO.DAT"
old=$(record "$E2E_DIR/nofollow/data/person")
ns=(unshare -m --propagation private)
[ "$(id -u)" = 0 ] || ns=(unshare -Urm --propagation private)
bind='mount --bind "$1" "$1" && mount -o remount,bind,nosymfollow "$1"'
if "${ns[@]}" sh -c "$bind" sh "$E2E_DIR/nofollow" 2>/dev/null; then
    demo_in nofollow "${ns[@]}" sh -c "$bind"' && cd "$1" && exec "$2"' sh "$E2E_DIR/nofollow"
    both_refused
    [ "$(record "$E2E_DIR/nofollow/data/person")" = "$old" ] || fail "a save went through a link the kernel does not follow"
    [ -L "$E2E_DIR/nofollow/QOXCDEMO.DAT" ] || fail "the link is no longer a link"
    [ "$(listing nofollow)" = "./QOXCDEMO.DAT ./data ./data/person " ] || fail "the folder holds $(listing nofollow)"
    pass "nosymfollow: Recall and Save both refuse the link"
else
    skip "no mount namespace with a nosymfollow mount here"
fi

# ---- a link planted in a sticky folder ------------------------------------------------
protected=$(cat /proc/sys/fs/protected_symlinks 2>/dev/null)
if [ "$(id -u)" != 0 ]; then
    skip "only root can plant another user's link"
elif [ "${protected:-0}" = 0 ]; then
    skip "fs.protected_symlinks is off here"
else
    mkdir -p "$E2E_DIR/sticky"
    chmod 1777 "$E2E_DIR/sticky"
    head -c 147 /dev/zero | tr '\0' 'S' >"$E2E_DIR/secret"
    chmod 600 "$E2E_DIR/secret"
    old=$(record "$E2E_DIR/secret")
    ln -s "$E2E_DIR/secret" "$E2E_DIR/sticky/QOXCDEMO.DAT"
    chown -h 65534:65534 "$E2E_DIR/sticky/QOXCDEMO.DAT"
    demo_in sticky
    both_refused
    [ "$(record "$E2E_DIR/secret")" = "$old" ] || fail "root's save replaced the file another user's link leads to"
    [ "$(stat -c %a "$E2E_DIR/secret")" = 600 ] || fail "the file behind the link is now $(stat -c %a "$E2E_DIR/secret")"
    [ "$(listing sticky)" = "./QOXCDEMO.DAT " ] || fail "the folder holds $(listing sticky)"
    pass "another user's link in a sticky folder: Recall and Save both refuse it"
fi
e2e_finish
