#!/usr/bin/env bash
# The real program, run as a user runs it, on a virtual display inside a private network
# namespace, so that its built-in 127.0.0.1:3306 is ours alone.
#
#   program_test.sh connected PROGRAM SOURCE_DIR OUTPUT_DIR SAMPLE_RECORDS
#       a provisioned server with a few records (SQL from SAMPLE_RECORDS) listens on 3306: the
#       window opens with the program's connection open on the server and signed in once;
#       "全部" picked in the company combo box lists the records (connected-records.png shows
#       them); closing the window closes the connection and ends the process with 0.
#   program_test.sh no-server PROGRAM SOURCE_DIR OUTPUT_DIR
#       nothing listens: a message box comes up over the window; once it is dismissed the
#       window stays, and closing it ends the process with 0.
#   program_test.sh no-admin PROGRAM SOURCE_DIR OUTPUT_DIR
#       the server has no administrator row: the sign-in fails and a message box says so; once
#       it is dismissed the process ends by itself with 0, and no sign-in row was written.
# Screenshots are left in OUTPUT_DIR.
set -euo pipefail
mode=$1 program=$2 source=$3 output=$4 sample_records=${5:-}

source "$source/scripts/lib/mariadb.sh"
if [ -z "${IN_PRIVATE_NETWORK:-}" ]; then
    # With the network namespace a mount namespace, so that the X server's socket files are
    # ours as well: other runs on the machine may use the same display number in namespaces of
    # their own, and a client that connects by the socket file (python-xlib does) would
    # otherwise reach their server.
    unshare_flags=-nm
    [ "$(id -u)" -eq 0 ] || unshare_flags=-rnm
    if unshare "$unshare_flags" true 2>/dev/null; then
        exec unshare "$unshare_flags" env IN_PRIVATE_NETWORK=1 bash "$0" "$@"
    fi
    # No network namespaces on this machine: the host's loopback serves while 3306 is free.
    if port_in_use 3306; then
        echo "FAIL: no private network namespace here, and 127.0.0.1:3306 is taken" >&2
        exit 1
    fi
    IN_PRIVATE_NETWORK=host
fi
if [ "$IN_PRIVATE_NETWORK" != host ]; then
    ip link set lo up
    mkdir -p /tmp/.X11-unix
    mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
fi
unset QT_QPA_PLATFORM

scratch=$(mktemp -d "${TMPDIR:-/tmp}/program-test.XXXXXX")
xvfb_pid= program_pid=
cleanup() {
    # Runs to the end whatever fails: a child ended by SIGTERM makes wait return 143.
    set +e
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    mariadb_stop
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    import -window root "$output/$mode-failure.png" 2>/dev/null || true
    exit 1
}

# A display of our own; Xvfb picks a free number and writes it once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
done
[ -s "$scratch/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$scratch/display")"

socket="$scratch/mariadb.sock"
program_connections() {
    mariadb_admin "$socket" -N -e \
        "select count(*) from information_schema.processlist where user='kobrit'"
}

# Waits for a window with the title and prints its id.
wait_for_window() {
    local id
    for _ in $(seq 1 150); do
        id=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1) || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# Waits for a popup of the program (an untitled window of its own class; xdotool does not find
# it by name) and sets X, Y, WIDTH and HEIGHT to its place and size.
wait_for_popup() {
    local geometry
    for _ in $(seq 1 50); do
        geometry=$(xwininfo -root -children 2>/dev/null |
            sed -n 's/.*"account-manager": ("account-manager" "account-manager")  *\([0-9x+]*\) .*/\1/p' |
            head -n 1)
        if [ -n "$geometry" ]; then
            IFS='x+' read -r WIDTH HEIGHT X Y <<<"$geometry"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

close_window() {
    /usr/bin/python3 "$source/app/tests/close_window.py" "$1"
}

sql() {
    mariadb_admin "$socket" -N -e "$1"
}
sign_ins() {
    sql "select count(*) from ceshi1.login_record"
}

# Waits until a shell condition holds, for at most 5 s.
wait_until() {
    for _ in $(seq 1 50); do
        eval "$1" && return 0
        sleep 0.1
    done
    eval "$1"
}

# Waits for the message box, takes a screenshot of it and dismisses it with the Return key.
dismiss_message() {
    local box
    box=$(wait_for_window '温馨提示！') || fail "no message box came up"
    import -window root "$output/$mode-message.png"
    xdotool windowactivate --sync "$box" key --clearmodifiers Return 2>/dev/null ||
        xdotool key Return
    wait_until "! xdotool search --name '^温馨提示！\$' >/dev/null 2>&1" ||
        fail "the message box did not close"
}

if [ "$mode" != no-server ]; then
    mariadb_install "$scratch/data"
    mariadb_start "$scratch/data" "$socket" 3306
    mariadb_admin "$socket" <"$source/db/schema.sql"
fi
if [ "$mode" = connected ]; then
    "$sample_records" | mariadb_admin "$socket" --default-character-set=gbk ceshi1
    sql "set global log_output='TABLE'; set global general_log=1"
fi
if [ "$mode" = no-admin ]; then
    sql "delete from ceshi1.u_name"
fi

"$program" &
program_pid=$!
title='Brelmo-账号管理系统1.0版本'

if [ "$mode" = no-server ]; then
    dismiss_message
fi
if [ "$mode" = no-admin ]; then
    dismiss_message
    for _ in $(seq 1 50); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$program_pid" 2>/dev/null && fail "the program did not end after the message"
    status=0
    wait "$program_pid" || status=$?
    program_pid=
    [ "$status" -eq 0 ] || fail "the program exited with $status"
    [ "$(sign_ins)" = 0 ] || fail "a failed sign-in wrote a login_record row"
    echo "PASS: $mode"
    exit 0
fi

window=$(wait_for_window "$title") || fail "the main window did not open"
sleep 0.5
kill -0 "$program_pid" 2>/dev/null || fail "the program ended by itself"
import -window root "$output/$mode-main-window.png"
if [ "$mode" = connected ]; then
    # The window shows first and connects then; on a busy machine that takes a moment.
    wait_until '[ "$(program_connections)" = 1 ]' ||
        fail "the program's connection is not open on the server"
    wait_until '[ "$(sign_ins)" = 1 ]' || fail "the program did not sign in once"

    # "全部" picked as the user does: the company combo box clicked where the layout puts it,
    # then the first of the three items (全部 and the two sample companies) of the list that
    # drops down, an untitled window of the program's own.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + 76 + 48)) $((Y + 29 + 10)) click 1
    wait_for_popup || fail "the company list did not drop down"
    import -window root "$output/$mode-company-list.png"
    # A second click within the double-click time would read as a double click.
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 6)) sleep 0.6 click 1
    listed() {
        [ "$(sql "select count(*) from mysql.general_log where user_host like 'kobrit%' and
                  argument like '%where r_user=''admin'' limit 0,100'")" = 1 ]
    }
    wait_until listed || fail "picking 全部 did not list the records"
    sleep 0.5
    import -window root "$output/$mode-records.png"
fi

close_window "$window"
status=0
wait "$program_pid" || status=$?
program_pid=
[ "$status" -eq 0 ] || fail "the program exited with $status"
if [ "$mode" = connected ]; then
    for _ in $(seq 1 50); do
        [ "$(program_connections)" = 0 ] && break
        sleep 0.1
    done
    [ "$(program_connections)" = 0 ] || fail "the connection stayed open after the window closed"
fi
echo "PASS: $mode"
