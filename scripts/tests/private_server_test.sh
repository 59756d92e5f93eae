#!/usr/bin/env bash
# A private server as scripts/lib/mariadb.sh installs and starts it (scripts/test, scripts/run,
# the runs of the real program and the fault tests' template all come from there) lets nobody
# else in: no administrator answers over TCP, whoever asks and with whatever password; the
# server reads and writes files only in its own empty folder; its folders are 0700, also one an
# earlier version left open. The program's own account still works.
#
#   private_server_test.sh SOURCE_DIR
set -uo pipefail
source "$1/scripts/lib/mariadb.sh"
source "$1/testsupport/checks.sh"
export LC_ALL=C.UTF-8

scratch=$(mktemp -d "${TMPDIR:-/tmp}/private-server-test.XXXXXX")
chmod 755 "$scratch"  # so that the other OS user can reach what this test leaves open to it
cleanup() {
    mariadb_stop
    rm -rf "$scratch"
}
trap cleanup EXIT

failures=0

# Another OS user than the one who started the server: nobody, where this test may switch to it.
as_other_user() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
    else
        "$@"  # TCP carries no OS user at all: what TCP refuses, it refuses to anyone
    fi
}

data=$scratch/data
# An earlier version made the data folder 0755: it is made private again when the server starts.
mkdir -p "$data" && chmod 755 "$data"
mariadb_install "$data" || exit 1
chmod 755 "$data"
port=$(free_port)
mariadb_start "$data" "$scratch/sock" "$port" || exit 1
mariadb_admin "$scratch/sock" <"$1/db/schema.sql" || exit 1

for dir in "$data" "$(mariadb_tmpdir "$data")" "$(mariadb_files_dir "$data")"; do
    check "$dir is $(stat -c %a "$dir"), not 700" [ "$(stat -c %a "$dir")" = 700 ]
done
check "the server's file folder is not empty" [ -z "$(ls -A "$(mariadb_files_dir "$data")")" ]

# as_other_user runs a program, not a shell function: the client is named in full each time.
client=(mariadb --no-defaults --connect-timeout=5 -N -e 'select current_user()')
for user in $(printf "%s\n" root "$(id -un)" mysql mariadb.sys | sort -u); do
    for host in 127.0.0.1 localhost; do
        for password in "" "-p" "-proot" "-pinvalid"; do
            check "$user over TCP to $host ${password:-without a password} gets in" \
                refused as_other_user "${client[@]}" --protocol=TCP -h"$host" -P"$port" -u"$user" \
                ${password:+"$password"} </dev/null
        done
    done
done
check "another OS user gets in over the socket as root" \
    refused as_other_user "${client[@]}" --socket="$scratch/sock" -uroot
# No account with an administrator's privileges may exist for any host but the socket's.
admins=$(mariadb_admin "$scratch/sock" -N -e "select concat(user, '@', host) from mysql.user
    where (Super_priv = 'Y' or Grant_priv = 'Y' or File_priv = 'Y' or Create_user_priv = 'Y')
      and (host <> 'localhost' or json_value(
          (select priv from mysql.global_priv g where g.user = mysql.user.user and g.host = mysql.user.host),
          '$.plugin') <> 'mysql_native_password' or authentication_string <> 'invalid')")
check "administrators reachable other than over the socket: $admins" [ -z "$admins" ]

check "the program's account cannot connect over TCP" \
    as_other_user mariadb --no-defaults -h127.0.0.1 -P"$port" -ukobrit -pkobrit ceshi1 \
    -N -e 'select count(*) from u_name' >/dev/null
admin_sql() { mariadb_admin "$scratch/sock" -N -e "$1" 2>/dev/null; }
check "load_file reads a file outside the server's folder" \
    [ "$(admin_sql "select load_file('/etc/hostname') is null")" = 1 ]
check "LOAD DATA reads a file outside the server's folder" \
    refused admin_sql "create database if not exists probe; create table probe.t (l text); load data infile '/etc/hostname' into table probe.t"
check "SELECT … INTO OUTFILE writes outside the server's folder" \
    refused admin_sql "select 'x' into outfile '$scratch/written-by-the-server'"
check "the server wrote a file outside its folder" [ ! -e "$scratch/written-by-the-server" ]

[ "$failures" -eq 0 ] && echo "PASS: only the socket's administrator and the program's account get in"
