#!/usr/bin/env bash
# scripts/run as users meet it. Each case runs in network, mount and process namespaces of its
# own, so that its 127.0.0.1:3306, the machine's default MariaDB socket folder and the X
# servers' socket folder are its own, and in a data folder of its own. The program is a stand-in
# that asks the program's database with the program's account every 0.2 s, noting each answer,
# until it is told to end: what a program whose server was pulled from under it would see.
#
#   run_test.sh SOURCE_DIR [CASE...]        (all cases when none is named)
#
# Needs what scripts/setup installs, and root or user namespaces. The cases that start a server
# as another user, or connect to the display as one, switch to nobody (setpriv): as root only;
# without root they are reported as skipped.
set -uo pipefail
source=$1
shift
cases=(fresh second_run together killed_run interrupted_install hung_listener
    foreign_server_elsewhere machine_server legacy_data_folder leftover_server
    foreign_server foreign_server_with_data mysql_server frozen_server locked_u_name r_info_dropped
    killed_keeper virtual_display earlier_schema)
# The exit status of a case that cannot run here.
skipped=77

if [ -z "${RUN_TEST_CASE:-}" ]; then
    flags=(--net --mount --pid --fork --kill-child --mount-proc)
    [ "$(id -u)" -eq 0 ] || flags=(--map-root-user "${flags[@]}")
    failed=()
    for name in "${@:-${cases[@]}}"; do
        status=0
        RUN_TEST_CASE=$name timeout "${RUN_TEST_TIMEOUT:-300}" unshare "${flags[@]}" \
            bash "$0" "$source" || status=$?
        if [ "$status" -eq 0 ]; then
            echo "PASS: $name"
        elif [ "$status" -eq "$skipped" ]; then
            echo "SKIP: $name"
        else
            echo "FAIL: $name" >&2
            failed+=("$name")
        fi
    done
    [ ${#failed[@]} -eq 0 ] || { echo "FAILED: ${failed[*]}" >&2; exit 1; }
    exit 0
fi

# One case, inside the namespaces.
set -e
source "$source/scripts/lib/mariadb.sh"
source "$source/testsupport/checks.sh"
ip link set lo up
mkdir -p /run/mysqld /tmp/.X11-unix
mount -t tmpfs -o mode=755 tmpfs /run/mysqld
mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
scratch=$(mktemp -d "${TMPDIR:-/tmp}/run-test.XXXXXX")
trap 'mariadb_stop; rm -rf "$scratch"' EXIT
export TMPDIR=$scratch  # servers of the namespace's own can share process numbers with others
data=$scratch/.data

fail() {
    echo "FAIL ($RUN_TEST_CASE): $*" >&2
    for out in "$scratch"/*.out "$data/server.log"; do
        [ -f "$out" ] && { echo "--- $out"; tail -n 15 "$out"; } >&2
    done
    exit 1
}

cat >"$scratch/standin" <<'STANDIN'
#!/usr/bin/env bash
# The program's stand-in; STANDIN is its folder. On a display of scripts/run's it first notes
# in STANDIN/display who reaches the display: itself with the cookie, another user, and itself
# without the cookie.
echo $$ >"$STANDIN/pid"
if [ "$DISPLAY" != :none ]; then
    # A client that stays, as the program's window does: the display ends with its last one.
    /usr/bin/python3 -c 'import sys, time; from Xlib import display
connection = display.Display()
open(sys.argv[1], "w").close()
time.sleep(3600)' "$STANDIN/connected" 2>/dev/null &
    window=$!
    for _ in $(seq 1 100); do
        [ -e "$STANDIN/connected" ] && break
        sleep 0.1
    done
    # tries WHO [COMMAND...]: what each X client run through COMMAND meets on the display.
    tries() {
        local who=$1 client
        shift
        for client in xdpyinfo "xdotool getmouselocation" "import -window root png:-"; do
            if "$@" $client >/dev/null 2>"$STANDIN/error"; then
                echo "$who: $client connects"
            elif grep -q 'Authorization required' "$STANDIN/error"; then
                echo "$who: $client refused"
            else
                echo "$who: $client failed: $(head -n 1 "$STANDIN/error")"
            fi
        done
    }
    {
        echo "cookie $XAUTHORITY"
        stat -c 'cookie file %a %u' "$XAUTHORITY"
        stat -c 'cookie folder %a %u' "$(dirname "$XAUTHORITY")"
        tries user
        tries nobody setpriv --reuid=nobody --regid=nogroup --clear-groups \
            env -u XAUTHORITY HOME=/nonexistent TMPDIR=/tmp
        tries "user without the cookie" env -u XAUTHORITY HOME=/nonexistent TMPDIR=/tmp
    } >"$STANDIN/display.part" 2>&1
    mv "$STANDIN/display.part" "$STANDIN/display"
fi
trap '[ -z "${window:-}" ] || kill "$window"' EXIT
until [ -e "$STANDIN/quit" ]; do
    if mariadb --no-defaults --connect-timeout=2 -h127.0.0.1 -P3306 -ukobrit -pkobrit ceshi1 \
        -N -e 'select count(*) from u_name' >/dev/null 2>&1; then
        echo ok >>"$STANDIN/log"
    else
        echo failed >>"$STANDIN/log"
    fi
    sleep 0.2
done
STANDIN
chmod +x "$scratch/standin"

# start_run NAME: scripts/run in a process group of its own, as a terminal starts it: with
# Ctrl-C's SIGINT heard, which a shell without job control has its background commands ignore.
# The program gets a display of its own only where RUN_DISPLAY is set empty.
start_run() {
    mkdir -p "$scratch/$1"
    STANDIN=$scratch/$1 ACCOUNTS_RUN_PROGRAM=$scratch/standin ACCOUNTS_RUN_DATA=$data \
        DISPLAY=${RUN_DISPLAY-:none} python3 -c 'import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.execvp("setsid", ["setsid"] + sys.argv[1:])' "$source/scripts/run" >"$scratch/$1.out" 2>&1 &
    eval "run_$1=$!"
}
run_pid() { eval "echo \$run_$1"; }
# The stand-in of NAME has had its first answer.
wait_ready() {
    wait_until 90 "grep -q ok '$scratch/$1/log' 2>/dev/null" ||
        fail "the program of run $1 never reached its database"
}
# finish NAME: the program ends as the user closes it; the run must end with 0.
finish() {
    local status=0
    touch "$scratch/$1/quit"
    wait "$(run_pid "$1")" || status=$?
    [ "$status" -eq 0 ] || fail "run $1 ended with $status"
}
never_failed() {
    ! grep -q failed "$scratch/$1/log" || fail "the program of run $1 lost its database"
}
servers() {
    server_pid | grep -c .
}
expect_server_gone() {
    wait_until 20 '[ "$(servers)" = 0 ] && ! port_in_use 3306' ||
        fail "the private server was left running"
}
# expect_refusal NAME PATTERN: the run ended by itself within 60 s, without starting the
# program, with a failure, in one line that matches.
expect_refusal() {
    local run=$1 status=0
    wait_until 60 '! kill -0 "$(run_pid "$run")" 2>/dev/null || [ -e "$scratch/$run/pid" ]' ||
        fail "run $1 still waits after 60 s: $(cat "$scratch/$1.out")"
    [ ! -e "$scratch/$1/pid" ] || fail "run $1 started the program: $(cat "$scratch/$1.out")"
    wait "$(run_pid "$1")" || status=$?
    [ "$status" -ne 0 ] || fail "run $1 ended with 0"
    [ "$(wc -l <"$scratch/$1.out")" = 1 ] || fail "run $1 said more than one line"
    grep -q -- "$2" "$scratch/$1.out" || fail "run $1 said: $(cat "$scratch/$1.out")"
    [ ! -e "$scratch/$1/pid" ] || fail "run $1 started the program"
}
# other_server NAME PORT SOCKET: a MariaDB server that is not scripts/run's.
other_server() {
    mariadb_install "$scratch/$1" >/dev/null
    mariadb_start "$scratch/$1" "$3" "$2"
}
has_database() {
    [ "$(mariadb_admin "$1" -N -e "select count(*) from information_schema.schemata
        where schema_name='ceshi1'")" = 1 ]
}
as_nobody() {
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
}
# Cases that need another OS user end here where there is none to switch to.
needs_another_user() {
    as_nobody true 2>/dev/null && return 0
    echo "SKIP ($RUN_TEST_CASE): no other OS user to switch to (not root)" >&2
    exit "$skipped"
}
# server_of USER: a MariaDB server on 127.0.0.1:3306 that the OS user USER runs, with the
# program's database loaded, its root reachable over its socket (FOREIGN is that socket) and a
# log of every statement; FOREIGN_PID is its process.
server_of() {
    local user=$1 dir=$scratch/$1 as
    needs_another_user
    as=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups)
    chmod 711 "$scratch"
    mkdir -p "$dir" && chown "$user:$(id -g "$user")" "$dir"
    FOREIGN=$dir/sock
    "${as[@]}" mariadb-install-db --no-defaults --datadir="$dir/data" --tmpdir="$dir" \
        --skip-test-db --auth-root-authentication-method=normal >"$dir/install.log" 2>&1 ||
        fail "$user's server was not installed: $(tail -n 5 "$dir/install.log")"
    "${as[@]}" mariadbd --no-defaults --datadir="$dir/data" --port=3306 \
        --bind-address=127.0.0.1 --socket="$FOREIGN" --pid-file="$dir/pid" \
        --log-error="$dir/error.log" --tmpdir="$dir" --general-log \
        --general-log-file="$dir/general.log" </dev/null >/dev/null 2>&1 &
    FOREIGN_PID=$!
    wait_until 30 'foreign -e "select 1" >/dev/null 2>&1' || fail "$user's server did not start"
    foreign <"$source/db/schema.sql" || fail "the schema did not load into $user's server"
}
foreign() {
    mariadb --no-defaults --socket="$FOREIGN" -uroot "$@"
}
# Connections that nobody's server took so far, the one asking included.
foreign_connections() {
    foreign -N -e "show global status like 'Connections'" | cut -f2
}
# expect_untouched_by NAME BEFORE: nobody's server took no connection from run NAME (nor from
# its program) since foreign_connections said BEFORE: not even one that never signed in.
expect_untouched_by() {
    local after
    after=$(foreign_connections)
    [ "$after" = $(($2 + 1)) ] ||
        fail "run $1 connected $((after - $2 - 1)) times to nobody's server"
    ! grep -E 'Connect[[:space:]]+kobrit@' "$scratch/nobody/general.log" ||
        fail "the program's account reached nobody's server"
}
server_pid() {
    local pid
    for pid in $(pgrep -x mariadbd); do
        tr '\0' '\n' 2>/dev/null <"/proc/$pid/cmdline" | grep -qxF -- "--datadir=$data/mariadb" &&
            echo "$pid"
    done
}
expect_start_free() {
    flock -n "$data/start.lock" true || fail "start.lock is still held after the run ended"
}
# as_program SQL: the statements as the program's own account sends them.
as_program() {
    mariadb --no-defaults --connect-timeout=5 -h127.0.0.1 -P3306 -ukobrit -pkobrit ceshi1 -N -e "$1"
}

case $RUN_TEST_CASE in
fresh)
    start_run a
    wait_ready a
    [ "$(servers)" = 1 ] || fail "not one private server"
    for dir in "$data" "$data/mariadb" "$data/mariadb.tmp" "$data/mariadb.files"; do
        [ "$(stat -c %a "$dir")" = 700 ] || fail "$dir is $(stat -c %a "$dir")"
    done
    ! mariadb --no-defaults --connect-timeout=5 -h127.0.0.1 -P3306 -uroot -e 'select 1' \
        2>/dev/null || fail "root gets in over TCP"
    pool=$(mariadb_admin "$data/mariadb.sock" -N -e 'select @@innodb_buffer_pool_size')
    [ "$pool" = $((128 * 1024 * 1024)) ] || fail "the buffer pool is $pool bytes, not 128 MB"
    finish a
    never_failed a
    expect_server_gone
    ! grep -qiE 'mariadbd|\[(warning|note|error)\]' "$scratch/a.out" ||
        fail "the server's log reached the terminal: $(cat "$scratch/a.out")"
    grep -q . "$data/mariadb/error.log" || fail "the server's log is not in the data folder"
    ;;
second_run)
    start_run a
    wait_ready a
    start_run b
    wait_ready b
    [ "$(servers)" = 1 ] || fail "the second run started a server of its own"
    finish a
    sleep 2
    finish b
    never_failed a
    never_failed b
    expect_server_gone
    ;;
together)
    start_run a
    start_run b
    wait_ready a
    wait_ready b
    [ "$(servers)" = 1 ] || fail "two runs started together started $(servers) servers"
    sleep 1
    finish a
    finish b
    never_failed a
    never_failed b
    expect_server_gone
    ;;
killed_run)
    # The run killed outright: its program goes on with its server, which goes once the
    # program has ended too.
    start_run a
    wait_ready a
    kill -KILL "$(run_pid a)"
    sleep 2
    [ "$(servers)" = 1 ] || fail "the server went with the killed run"
    touch "$scratch/a/quit"
    wait_until 10 '! kill -0 "$(cat "$scratch/a/pid")" 2>/dev/null' || fail "the program did not end"
    never_failed a
    expect_server_gone
    # The run and its program killed together.
    start_run b
    wait_ready b
    kill -KILL "$(run_pid b)" "$(cat "$scratch/b/pid")"
    expect_server_gone
    ;;
interrupted_install)
    # Ctrl-C while the server is being installed.
    start_run a
    wait_until 30 'compgen -G "$data/mariadb.install.*/mysql" >/dev/null' ||
        fail "no install was seen"
    kill -INT -- -"$(run_pid a)"
    wait "$(run_pid a)" && fail "the interrupted run ended with 0"
    # An earlier version's interrupted install: the system tables begun, nothing more.
    [ -d "$data/mariadb" ] || mkdir -p "$data/mariadb/mysql"
    start_run b
    wait_ready b
    finish b
    never_failed b
    expect_server_gone
    ! compgen -G "$data/mariadb.install.*" >/dev/null || fail "the cut-short install was left"
    ;;
hung_listener)
    python3 -c 'import socket, time
s = socket.socket(); s.bind(("127.0.0.1", 3306)); s.listen(8)
held = []
while True:
    held.append(s.accept()[0])' &
    wait_until 5 'port_in_use 3306'
    start_run a
    wait_until 30 '! kill -0 "$(run_pid a)" 2>/dev/null' || fail "the run hangs"
    expect_refusal a "does not answer as a database server"
    ;;
foreign_server_elsewhere)
    # A server without the program's database on 3306, and another behind the default socket.
    other_server on-3306 3306 "$scratch/on-3306.sock"
    on_3306=$MARIADB_PID
    other_server elsewhere 3307 /run/mysqld/mysqld.sock
    start_run a
    expect_refusal a "mariadb -h127.0.0.1 -P3306 -uroot -p < "
    ! has_database /run/mysqld/mysqld.sock || fail "the schema went into the server on 3307"
    ! has_database "$scratch/on-3306.sock" || fail "the schema went into the server on 3306"
    mariadb_stop
    kill "$on_3306" && wait "$on_3306" || true
    ;;
machine_server)
    # The machine's own server on 3306, behind the default socket: provisioned and left running.
    other_server machine 3306 /run/mysqld/mysqld.sock
    start_run a
    wait_ready a
    finish a
    never_failed a
    kill -0 "$MARIADB_PID" || fail "the machine's server was stopped"
    has_database /run/mysqld/mysqld.sock || fail "the program's database was not made"
    ;;
legacy_data_folder)
    # An earlier version's data folder: open to all, root without a password, also over TCP.
    mkdir -p "$data/mariadb" && chmod 755 "$data" "$data/mariadb"
    mariadb-install-db --no-defaults $(mariadb_user_flag) --datadir="$data/mariadb" \
        --auth-root-authentication-method=normal --skip-test-db >/dev/null 2>&1
    mariadbd --no-defaults $(mariadb_user_flag) --datadir="$data/mariadb" --port=3306 \
        --bind-address=127.0.0.1 --socket="$scratch/old.sock" --pid-file="$data/mariadb/mariadbd.pid" \
        --log-error="$scratch/old.log" &
    old=$!
    wait_until 30 'mariadb --no-defaults --socket="$scratch/old.sock" -uroot -e "select 1" >/dev/null 2>&1'
    mariadb --no-defaults --socket="$scratch/old.sock" -uroot <"$source/db/schema.sql"
    mariadb --no-defaults --socket="$scratch/old.sock" -uroot \
        -e "insert into ceshi1.r_info (r_user, r_name) values ('admin', 'kept')"
    kill "$old" && wait "$old" || true
    chmod 755 "$data/mariadb"
    start_run a
    wait_ready a
    [ "$(stat -c %a "$data/mariadb")" = 700 ] || fail "the old data folder is still open"
    for host in 127.0.0.1 localhost; do
        ! setpriv --reuid=nobody --regid=nogroup --clear-groups mariadb --no-defaults \
            --connect-timeout=5 --protocol=TCP -h"$host" -P3306 -uroot -e 'select 1' \
            </dev/null 2>/dev/null || fail "root still gets in over TCP as $host"
    done
    [ "$(mariadb_admin "$data/mariadb.sock" -N -e "select r_name from ceshi1.r_info")" = kept ] ||
        fail "the old records are gone"
    finish a
    never_failed a
    expect_server_gone
    ;;
leftover_server)
    # An earlier version's run killed outright left its server running, with nobody to stop it.
    mariadb_install "$data/mariadb" >/dev/null
    mariadb_start "$data/mariadb" "$scratch/left.sock" 3306
    mariadb_admin "$scratch/left.sock" <"$source/db/schema.sql"
    MARIADB_PID=  # not this test's to stop: it was left behind
    start_run a
    wait_ready a
    [ "$(servers)" = 1 ] || fail "a second server was started"
    finish a
    never_failed a
    expect_server_gone
    ;;
foreign_server)
    # Another user's server on 3306, with the program's database: never used, not even probed.
    server_of nobody
    before=$(foreign_connections)
    start_run a
    expect_refusal a "127.0.0.1:3306 is held by mariadbd (process $FOREIGN_PID) of the user nobody"
    expect_untouched_by a "$before"
    [ ! -d "$data/mariadb" ] || fail "the run made a server of its own all the same"
    ;;
foreign_server_with_data)
    # The same, where the program's own server has its data folder: only that server would do.
    mariadb_install "$data/mariadb" >/dev/null
    server_of nobody
    before=$(foreign_connections)
    start_run a
    expect_refusal a "held by mariadbd (process $FOREIGN_PID) of the user nobody, not by the program's own server"
    expect_untouched_by a "$before"
    ;;
mysql_server)
    # The server's own system account runs the server on 3306, the way the machine's packages
    # run it: used as it is, and left running.
    server_of mysql
    start_run a
    wait_ready a
    finish a
    never_failed a
    kill -0 "$FOREIGN_PID" || fail "mysql's server was stopped"
    [ ! -d "$data/mariadb" ] || fail "the run made a server of its own all the same"
    grep -qE 'Connect[[:space:]]+kobrit@' "$scratch/mysql/general.log" ||
        fail "the program did not use mysql's server"
    kill "$FOREIGN_PID"
    wait "$FOREIGN_PID" || true
    ;;
frozen_server)
    # The private server stopped (SIGSTOP) under a running program: a second run tells so and
    # ends, leaving the start free for the next one.
    start_run a
    wait_ready a
    server=$(server_pid)
    kill -STOP "$server"
    start_run b
    expect_refusal b "process $server.* is stopped.*kill -CONT $server"
    expect_start_free
    kill -CONT "$server"
    finish a
    expect_server_gone
    ;;
locked_u_name)
    # Another session holds u_name locked: the run says which table, within its bound.
    start_run a
    wait_ready a
    mariadb_admin "$data/mariadb.sock" -e 'lock tables ceshi1.u_name write; select sleep(300)' \
        >/dev/null 2>&1 &
    locker() {
        mariadb_admin "$data/mariadb.sock" -N -e "select id from information_schema.processlist
            where info = 'select sleep(300)'"
    }
    wait_until 10 '[ -n "$(locker)" ]' || fail "the lock was not taken"
    start_run b
    expect_refusal b "the table u_name of the program's database .* is locked by another session"
    expect_start_free
    mariadb_admin "$data/mariadb.sock" -e "kill $(locker)"
    finish a
    expect_server_gone
    ;;
r_info_dropped)
    # A schema that lost a table: the next run makes it again, and the program's saves work.
    start_run a
    wait_ready a
    mariadb_admin "$data/mariadb.sock" -e 'drop table ceshi1.r_info'
    start_run b
    wait_ready b
    as_program "insert into r_info (r_user, r_name) values ('admin', 'saved')" ||
        fail "the program's account cannot save a record"
    [ "$(mariadb_admin "$data/mariadb.sock" -N -e 'select r_name from ceshi1.r_info')" = saved ] ||
        fail "the record was not saved"
    finish a
    finish b
    expect_server_gone
    ;;
killed_keeper)
    # The keeper killed outright: its server goes with it, and the next run starts it again.
    start_run a
    wait_ready a
    kill -KILL "$(cat "$data/keeper.pid")"
    expect_server_gone
    finish a
    start_run b
    wait_ready b
    finish b
    never_failed b
    expect_server_gone
    ;;
virtual_display)
    # No display: scripts/run's virtual one lets in the user's own clients (the program, xdotool,
    # import) and no other user, and its cookie goes with it.
    needs_another_user
    RUN_DISPLAY= start_run a
    wait_until 60 '[ -s "$scratch/a/display" ]' || fail "the program did not start on a display"
    read -r _ cookie <"$scratch/a/display"
    expected="cookie $cookie
cookie file 600 $(id -u)
cookie folder 700 $(id -u)"
    for who in user nobody "user without the cookie"; do
        outcome=refused
        [ "$who" != user ] || outcome=connects
        for client in xdpyinfo "xdotool getmouselocation" "import -window root png:-"; do
            expected+=$'\n'"$who: $client $outcome"
        done
    done
    [ "$(cat "$scratch/a/display")" = "$expected" ] ||
        fail "the display: $(diff <(echo "$expected") "$scratch/a/display")"
    wait_ready a
    finish a
    wait_until 10 '[ ! -e "$(dirname "$cookie")" ]' || fail "the cookie outlived the display"
    [ -z "$(pgrep -x Xvfb)" ] || fail "the display outlived the program"
    expect_server_gone
    ;;
earlier_schema)
    # A database an earlier db/schema.sql made: the program's account may drop both tables, may
    # not delete sign-ins and has no procedure to restart the ids with. The run loads the schema
    # again, which brings the account to what the program needs now, rows and all.
    mariadb_install "$data/mariadb" >/dev/null
    mariadb_start "$data/mariadb" "$scratch/left.sock" 3306
    mariadb_admin "$scratch/left.sock" <"$source/db/schema.sql"
    mariadb_admin "$scratch/left.sock" -e "
        revoke execute on procedure ceshi1.restart_record_ids from 'kobrit'@'127.0.0.1';
        drop procedure ceshi1.restart_record_ids;
        revoke delete on ceshi1.login_record from 'kobrit'@'127.0.0.1';
        grant drop on ceshi1.r_info to 'kobrit'@'127.0.0.1';
        grant drop on ceshi1.login_record to 'kobrit'@'127.0.0.1';
        insert into ceshi1.r_info (r_user, r_name) values ('admin', 'kept')"
    MARIADB_PID=  # left running for scripts/run to take over
    start_run a
    wait_ready a
    grants=$(mariadb_admin "$scratch/left.sock" -N -e "show grants for 'kobrit'@'127.0.0.1'")
    ! grep -q DROP <<<"$grants" || fail "the account may still drop tables: $grants"
    grep -q 'GRANT INSERT, DELETE ON `ceshi1`.`login_record`' <<<"$grants" &&
        grep -q 'GRANT EXECUTE ON PROCEDURE `ceshi1`.`restart_record_ids`' <<<"$grants" ||
        fail "the account lacks what the program needs: $grants"
    [ "$(mariadb_admin "$scratch/left.sock" -N -e "select r_name from ceshi1.r_info")" = kept ] ||
        fail "the old records are gone"
    finish a
    never_failed a
    expect_server_gone
    ;;
*)
    fail "no such case"
    ;;
esac
