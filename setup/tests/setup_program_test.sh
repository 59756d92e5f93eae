#!/usr/bin/env bash
# The real set-up tool, run as its users run it, inside private namespaces whose 127.0.0.1:3306
# and /run/mysqld (the system server's socket folder on Debian) are ours alone.
#
#   setup_program_test.sh batch TOOL SOURCE_DIR OUTPUT_DIR
#       `TOOL --batch`, as the Debian package's maintainer scripts run it: with no server it
#       exits 1; with a fresh server whose root is the OS user root over the socket, as Debian's
#       is, it exits 0 and the program's account gets in over TCP; run again it exits 0 and says
#       nothing changed; run as another OS user it exits 2 and says to use sudo; an argument it
#       does not take gives 64.
#   setup_program_test.sh window TOOL SOURCE_DIR OUTPUT_DIR [PICTURES_DIR]
#       the window on a virtual display, driven with xdotool at the places setup_window.h gives:
#       an administrator of host 127.0.0.1 with a password typed in, the button clicked; the
#       sentence read from the tool's standard output; the program's account gets in; the close
#       box ends the tool with 0. Screenshots are left in OUTPUT_DIR; with PICTURES_DIR, a window
#       manager draws the frame and the finished window alone is saved there as setup-window.png.
set -euo pipefail
mode=$1 tool=$2 source=$3 output=$4 pictures=${5:-}

source "$source/testsupport/e2e/e2e.sh"
e2e_enter_namespaces "$@"
e2e_begin "setup-$mode" "$source" "$output"
[ "$E2E_NAMESPACE" = private ] || fail "this run needs a mount namespace of its own for /run/mysqld"
mount -t tmpfs -o mode=755 tmpfs /run
mkdir /run/mysqld
SOCKET=/run/mysqld/mysqld.sock

# A server that has never seen the program, on 127.0.0.1:3306 and the system's socket.
start_bare_server() {
    mariadb_install "$E2E_SCRATCH/data" || fail "cannot install a MariaDB server"
    mariadb_start "$E2E_SCRATCH/data" "$SOCKET" 3306 || fail "the MariaDB server did not start"
}

# The program's account, as the program connects: over TCP to 127.0.0.1:3306.
program_reads_its_administrator() {
    [ "$(mariadb --no-defaults -h127.0.0.1 -P3306 -ukobrit -pkobrit ceshi1 -N \
        -e "select count(*) from u_name where u_user='admin'" 2>/dev/null)" = 1 ]
}

# run_batch STATUS TEXT [COMMAND PREFIX...]: `TOOL --batch` must exit with STATUS and print one
# line that holds TEXT.
run_batch() {
    local expected=$1 text=$2 status=0 said
    shift 2
    said=$("$@" "$tool" --batch 2>"$E2E_SCRATCH/stderr") || status=$?
    [ "$status" = "$expected" ] || fail "--batch exited with $status, not $expected: $said"
    [ "$(printf '%s\n' "$said" | wc -l)" = 1 ] || fail "--batch said more than one line: $said"
    [[ $said == *"$text"* ]] || fail "--batch said \"$said\", without \"$text\""
    echo "   --batch: $status, $said"
}

if [ "$mode" = batch ]; then
    run_batch 1 '127.0.0.1:3306'
    start_bare_server
    run_batch 0 '数据库设置完成'
    program_reads_its_administrator || fail "the program's account does not get in"
    run_batch 0 '没有做任何改动'
    # Debian's root is let in without a password only as the OS user root.
    run_batch 2 'sudo account-db-setup --batch' setpriv --reuid=nobody --regid=nogroup \
        --clear-groups
    status=0
    "$tool" --nonsense >/dev/null 2>&1 || status=$?
    [ "$status" = 64 ] || fail "an unknown argument gave $status, not 64"
    echo "PASS: $mode"
    exit 0
fi

administrator=dba password='pass-word#1'
e2e_start_display "$administrator" "$password"
[ -z "$pictures" ] || e2e_start_window_manager
start_bare_server
mariadb_admin "$SOCKET" -e "CREATE USER '$administrator'@'127.0.0.1' IDENTIFIED BY '$password';
    GRANT ALL PRIVILEGES ON *.* TO '$administrator'@'127.0.0.1' WITH GRANT OPTION" ||
    fail "cannot make the administrator"

e2e_start_program "$tool" >"$E2E_SCRATCH/said"
window=$(wait_for_window 设置数据库) || fail "the window did not open"
shot setup-window
# The places of setup_window.h: the name box, the password box, the button.
attempt=0
until [ -s "$E2E_SCRATCH/said" ] && grep -q '数据库设置完成' "$E2E_SCRATCH/said"; do
    attempt=$((attempt + 1))
    # A key lost on a loaded machine gives a wrong name or password: the user types it again.
    [ "$attempt" -le 2 ] || fail "the tool said: $(cat "$E2E_SCRATCH/said")"
    : >"$E2E_SCRATCH/said"
    click "$window" 220 112
    xdotool key ctrl+a
    type_text "$administrator"
    click "$window" 220 144
    type_text "$password"
    shot setup-window-typed
    click "$window" 390 144
    wait_until 30 '[ -s "$E2E_SCRATCH/said" ]' || fail "the tool said nothing"
done
shot setup-window-done
if [ -n "$pictures" ]; then
    # Without the caret in a box: the focus on the button, as after a click.
    import -frame -window "$window" "$pictures/setup-window.png"
fi
echo "   the window: $(cat "$E2E_SCRATCH/said")"
program_reads_its_administrator || fail "the program's account does not get in"
close_program "$window"
echo "PASS: $mode"
