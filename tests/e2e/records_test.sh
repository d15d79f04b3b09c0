#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Saving the record files where the file system gets in the way: a file-size
# limit, permissions and owners, hard and symbolic links, a folder that takes
# no new file, a file that may not be written, a system call that fails, and
# a kill in mid-save. Root may write anything, so under root the program runs
# as "nobody" for the permission cases.
. "$(dirname "$0")/lib.sh" "$1"
# A folder closed by a failed check must still be removable.
trap 'chmod -R u+w "$E2E_DIR" 2>/dev/null; e2e_cleanup' EXIT

REAL_DEMO=$DEMO
AS_USER=()
if [ "$(id -u)" = 0 ]; then
    command -v setpriv >/dev/null || { echo "SKIPPED: setpriv is needed to run as another user under root"; exit 77; }
    AS_USER=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
    chmod 711 "$E2E_DIR"  # the user's way to its folders
fi
USER_ID=$(if [ ${#AS_USER[@]} -gt 0 ]; then echo 65534; else id -u; fi)

e2e_start

# The demo runs in folder $1 of the scratch folder, behind the command $2...
demo_in() {
    local dir=$1
    shift
    mkdir -p "$E2E_DIR/$dir"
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

# Types a first name, answers the question, and saves from the action bar;
# waits for message $2 on row 24.
save_person() {
    send C
    wait_row 7 "Please enter the first name."
    send -l -- "$1"
    send Enter
    wait_for "First name correct ? (Y/N)" 5
    send y
    wait_row 7 "Please enter the last name."
    save_now "$2"
}

save_now() {
    send Escape
    wait_row 25 "Go back and edit the above screen..." 5
    send S
    wait_row 24 "$1" 5
}

leave() {  # from a demonstration screen, after its message
    case $1 in "Please enter above data...") ;; *) send x; wait_row 24 "Please enter above data..." 5 ;; esac
    send Escape
    wait_row 25 "Go back and edit the above screen..." 5
    send Q
    wait_row 2 "Main Menu"
}

quit_demo() {
    send E
    e2e_wait_exit 10
    [ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS"
}

record() { od -An -tx1 -v "$1" | tr -d ' \n'; }
listing() { (cd "$E2E_DIR/$1" && find . -mindepth 1 | sort | tr '\n' ' '); }

# ---- a file-size limit fails the write and keeps the old record ------------------
mkdir -p "$E2E_DIR/limit"
head -c 147 /dev/zero | tr '\0' 'Z' >"$E2E_DIR/limit/QOXCDEMO.DAT"
old=$(record "$E2E_DIR/limit/QOXCDEMO.DAT")
demo_in limit prlimit --fsize=100 --
save_person ada "Write error, press any key..."
[ "$(record "$E2E_DIR/limit/QOXCDEMO.DAT")" = "$old" ] || fail "the size limit changed the old record"
[ "$(listing limit)" = "./QOXCDEMO.DAT " ] || fail "the folder holds $(listing limit)"
leave "Write error, press any key..."
send E
e2e_wait_exit 10
pass "a file-size limit: write error, old record, no temporary"

# With another hard link the file is written in place; a record that the
# limit would cut is not written at all.
mkdir -p "$E2E_DIR/limit-linked"
head -c 147 /dev/zero | tr '\0' 'L' >"$E2E_DIR/limit-linked/QOXCDEMO.DAT"
ln "$E2E_DIR/limit-linked/QOXCDEMO.DAT" "$E2E_DIR/limit-linked/other-name"
old=$(record "$E2E_DIR/limit-linked/QOXCDEMO.DAT")
demo_in limit-linked prlimit --fsize=100 --
save_person ada "Write error, press any key..."
for name in QOXCDEMO.DAT other-name; do
    [ "$(record "$E2E_DIR/limit-linked/$name")" = "$old" ] ||
        fail "the size limit changed $name: $(tr '\0' . <"$E2E_DIR/limit-linked/$name")"
done
[ "$(listing limit-linked)" = "./QOXCDEMO.DAT ./other-name " ] || fail "the folder holds $(listing limit-linked)"
leave "Write error, press any key..."
quit_demo
pass "a file-size limit with another hard link: write error, nothing written"

# ---- mode, owner, hard and symbolic links ------------------------------------------
mkdir -p "$E2E_DIR/links/data"
head -c 147 /dev/zero >"$E2E_DIR/links/data/person"
chmod 600 "$E2E_DIR/links/data/person"
ln -s data/person "$E2E_DIR/links/QOXCDEMO.DAT"
head -c 48 /dev/zero >"$E2E_DIR/links/QOXNDEMO.DAT"
ln "$E2E_DIR/links/QOXNDEMO.DAT" "$E2E_DIR/links/star-copy"
chmod 640 "$E2E_DIR/links/QOXNDEMO.DAT"
[ ${#AS_USER[@]} -gt 0 ] && chown -R 65534:65534 "$E2E_DIR/links"
demo_in links "${AS_USER[@]}"
save_person ada "Please enter above data..."
leave "Please enter above data..."
send N
wait_row 7 "Please enter the name"
send -l sirius
send Enter
wait_for "Stellar name correct ? (Y/N)" 5
send y
wait_row 7 "Please enter the number"
save_now "Please enter above data..."
leave "Please enter above data..."
quit_demo
cd "$E2E_DIR/links" || fail "no folder"
[ -L QOXCDEMO.DAT ] || fail "the symbolic link was replaced by a file"
[ "$(head -c 3 data/person)" = ADA ] || fail "the link's target does not hold the new record"
[ "$(stat -c '%a %u' data/person)" = "600 $USER_ID" ] || fail "the target is now $(stat -c '%a %u' data/person)"
[ "$(head -c 6 star-copy)" = SIRIUS ] || fail "the other hard link keeps the old record"
[ "$(stat -c '%h %a' QOXNDEMO.DAT)" = "2 640" ] || fail "QOXNDEMO.DAT is now $(stat -c '%h %a' QOXNDEMO.DAT)"
[ "$(listing links)" = "./QOXCDEMO.DAT ./QOXNDEMO.DAT ./data ./data/person ./star-copy " ] ||
    fail "the folder holds $(listing links)"
cd "$E2E_DIR" || fail "no scratch folder"
pass "mode and owner kept, a symbolic link written through, every hard link sees the record"

# ---- a folder that takes no new file; a file that may not be written ---------------
mkdir -p "$E2E_DIR/shared"
head -c 147 /dev/zero >"$E2E_DIR/shared/QOXCDEMO.DAT"
chmod 666 "$E2E_DIR/shared/QOXCDEMO.DAT"
head -c 48 /dev/zero | tr '\0' 'Q' >"$E2E_DIR/shared/QOXNDEMO.DAT"
chmod 444 "$E2E_DIR/shared/QOXNDEMO.DAT"
[ ${#AS_USER[@]} -gt 0 ] && chown 65534:65534 "$E2E_DIR/shared/QOXNDEMO.DAT"
old=$(record "$E2E_DIR/shared/QOXNDEMO.DAT")
inode=$(stat -c %i "$E2E_DIR/shared/QOXCDEMO.DAT")
chmod 555 "$E2E_DIR/shared"
demo_in shared "${AS_USER[@]}"
save_person grace "Please enter above data..."
[ "$(head -c 5 "$E2E_DIR/shared/QOXCDEMO.DAT")" = GRACE ] || fail "the writable file in a closed folder was not saved"
[ "$(stat -c '%i %s %a' "$E2E_DIR/shared/QOXCDEMO.DAT")" = "$inode 147 666" ] || fail "not written in place"
leave "Please enter above data..."
send N
wait_row 7 "Please enter the name"
save_now "Error opening QOXNDEMO.DAT, press any key"
[ "$(record "$E2E_DIR/shared/QOXNDEMO.DAT")" = "$old" ] || fail "a read-only record file was changed"
[ "$(stat -c %a "$E2E_DIR/shared/QOXNDEMO.DAT")" = 444 ] || fail "a read-only record file changed its mode"
leave "Error opening QOXNDEMO.DAT, press any key"
quit_demo
[ "$(listing shared)" = "./QOXCDEMO.DAT ./QOXNDEMO.DAT " ] || fail "the folder holds $(listing shared)"
chmod 755 "$E2E_DIR/shared"
pass "written in place in a closed folder; a read-only file left alone"

# ---- another user's files in a shared folder like /tmp ------------------------------
if [ ${#AS_USER[@]} -gt 0 ]; then
    mkdir -p "$E2E_DIR/sticky"
    chmod 1777 "$E2E_DIR/sticky"
    head -c 147 /dev/zero >"$E2E_DIR/sticky/QOXCDEMO.DAT"
    chmod 666 "$E2E_DIR/sticky/QOXCDEMO.DAT"
    head -c 48 /dev/zero | tr '\0' 'R' >"$E2E_DIR/sticky/QOXNDEMO.DAT"
    old=$(record "$E2E_DIR/sticky/QOXNDEMO.DAT")
    inode=$(stat -c %i "$E2E_DIR/sticky/QOXCDEMO.DAT")
    demo_in sticky "${AS_USER[@]}"
    # The folder takes a new file but no rename over another user's.
    save_person ada "Please enter above data..."
    [ "$(head -c 3 "$E2E_DIR/sticky/QOXCDEMO.DAT")" = ADA ] || fail "another user's writable file was not saved"
    [ "$(stat -c '%i %u %a' "$E2E_DIR/sticky/QOXCDEMO.DAT")" = "$inode 0 666" ] || fail "not written in place"
    leave "Please enter above data..."
    send N
    wait_row 7 "Please enter the name"
    save_now "Error opening QOXNDEMO.DAT, press any key"
    [ "$(record "$E2E_DIR/sticky/QOXNDEMO.DAT")" = "$old" ] || fail "another user's read-only file was changed"
    leave "Error opening QOXNDEMO.DAT, press any key"
    quit_demo
    [ "$(listing sticky)" = "./QOXCDEMO.DAT ./QOXNDEMO.DAT " ] || fail "the folder holds $(listing sticky)"
    pass "another user's files: a writable one written in place, a read-only one left alone"
fi

# ---- killed between writing the new record and putting it in place ------------------
if command -v strace >/dev/null && strace -o /dev/null -e inject=fsync:signal=KILL true 2>/dev/null; then
    mkdir -p "$E2E_DIR/killed"
    head -c 147 /dev/zero | tr '\0' 'K' >"$E2E_DIR/killed/QOXCDEMO.DAT"
    old=$(record "$E2E_DIR/killed/QOXCDEMO.DAT")
    demo_in killed strace -f -o /dev/null -e trace=fsync -e inject=fsync:signal=KILL --
    send C
    wait_row 7 "Please enter the first name."
    send Escape
    wait_row 25 "Go back and edit the above screen..." 5
    send S
    wait_for "[exit " 10
    [ "$(record "$E2E_DIR/killed/QOXCDEMO.DAT")" = "$old" ] || fail "a killed save changed the old record"
    [ "$(listing killed)" = "./QOXCDEMO.DAT " ] || fail "a killed save left $(listing killed)"
    pass "a save killed mid-way leaves the old record and nothing else"
else
    skip "strace cannot inject a kill here"
fi

# A program killed with the terminal raw: the shell's terminal back.
after_kill() {
    send "stty sane; tput rmcup; clear" Enter
    wait_for '$' 5
}

# ---- a system call that fails: each failure reported by what failed -------------------
renames=rename,renameat,renameat2
# A sanitizer build's leak check cannot run under a tracer; the program ends
# normally here, so it is turned off for these runs.
traced=(env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -o /dev/null)
if command -v strace >/dev/null && strace -o /dev/null -e inject=$renames:error=EIO true 2>/dev/null; then
    after_kill
    # calls : how they fail : message : what the file then holds (the old or the new record)
    while IFS=: read -r calls how when message holds; do
        calls=${calls// /} how=${how// /} when=${when// /} holds=${holds// /}
        message=${message# } message=${message% }
        dir=fault-${calls%%,*}-$how
        mkdir -p "$E2E_DIR/$dir"
        head -c 147 /dev/zero | tr '\0' 'F' >"$E2E_DIR/$dir/QOXCDEMO.DAT"
        chmod 600 "$E2E_DIR/$dir/QOXCDEMO.DAT"
        old=$(record "$E2E_DIR/$dir/QOXCDEMO.DAT")
        demo_in "$dir" "${traced[@]}" -e trace="$calls" -e inject="$calls:error=$how${when:+:when=$when}" --
        save_person ada "$message"
        case $holds in
        old) [ "$(record "$E2E_DIR/$dir/QOXCDEMO.DAT")" = "$old" ] || fail "$calls $how: the old record changed" ;;
        new) [ "$(head -c 3 "$E2E_DIR/$dir/QOXCDEMO.DAT")" = ADA ] || fail "$calls $how: the new record is not there" ;;
        esac
        [ "$(stat -c %a "$E2E_DIR/$dir/QOXCDEMO.DAT")" = 600 ] ||
            fail "$calls $how: the mode is now $(stat -c %a "$E2E_DIR/$dir/QOXCDEMO.DAT")"
        [ "$(listing "$dir")" = "./QOXCDEMO.DAT " ] || fail "$calls $how: the folder holds $(listing "$dir")"
        leave "$message"
        quit_demo
        pass "$calls failing with $how${when:+ (call $when)}: \"$message\", the $holds record"
    done <<TABLE
$renames : EIO :   : Write error, press any key... : old
fchmod   : EPERM : : Write error, press any key... : old
fsync    : EIO : 2 : Write error, press any key... : new
TABLE

    # Killed between naming the new file and the rename: the next save
    # removes what was left, once it is older than that save.
    mkdir -p "$E2E_DIR/left"
    head -c 147 /dev/zero | tr '\0' 'K' >"$E2E_DIR/left/QOXCDEMO.DAT"
    old=$(record "$E2E_DIR/left/QOXCDEMO.DAT")
    demo_in left "${traced[@]}" -e trace=$renames -e inject=$renames:signal=KILL --
    send C
    wait_row 7 "Please enter the first name."
    send Escape
    wait_row 25 "Go back and edit the above screen..." 5
    send S
    wait_for "[exit " 10
    after_kill
    [ "$(record "$E2E_DIR/left/QOXCDEMO.DAT")" = "$old" ] || fail "a killed save changed the old record"
    leftover=$(cd "$E2E_DIR/left" && ls | grep -xE 'QOXCDEMO\.DAT\.[0-9A-F]{6}')
    [ -n "$leftover" ] && [ "$(listing left)" = "./QOXCDEMO.DAT ./$leftover " ] ||
        fail "a save killed before its rename left $(listing left)"
    touch -d '1 hour ago' "$E2E_DIR/left/$leftover"
    demo_in left
    save_person ada "Please enter above data..."
    [ "$(head -c 3 "$E2E_DIR/left/QOXCDEMO.DAT")" = ADA ] || fail "the save after the kill did not save"
    [ "$(listing left)" = "./QOXCDEMO.DAT " ] || fail "the save after the kill left $(listing left)"
    leave "Please enter above data..."
    quit_demo
    pass "a save killed before its rename leaves a temporary that the next save removes"
else
    skip "strace cannot inject a failing system call here"
fi
e2e_finish
