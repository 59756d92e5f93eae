# Private MariaDB servers: a data folder of their own, a socket of their own, listening on
# 127.0.0.1 only. Sourced by scripts/test, scripts/run and the other scripts that start one.
# Needs the MariaDB server and client (mariadb-server, mariadb-client), coreutils' timeout and,
# for MARIADB_PARENT_DEATH_SIGNAL, util-linux's setpriv.
#
# Nobody else gets in: the server's administrator is the OS user who installed it, reachable
# only over the server's own socket (unix_socket authentication); no administrator account
# answers over TCP. The data folder, its temporary folder and the one folder the server may
# read and write files in (secure_file_priv, kept empty) are 0700 from the moment they exist.
#
# Two settings for those who source it:
#   MARIADB_CLIENT_TIMEOUT=SECONDS   every client call of mariadb_admin and mariadb_secure gives
#                                    up after that long (a server that stopped answering, a lock
#                                    that is never released); unset, they wait as long as the
#                                    work takes (a schema loaded into a million records).
#   MARIADB_PARENT_DEATH_SIGNAL=SIG  mariadb_start's server gets SIG when the process that
#                                    started it ends, however it ends (SIGKILL included).
# mariadb_ping is always bounded.

MARIADB_PID=

# Is anything listening on 127.0.0.1:PORT?
port_in_use() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# A loopback port that nothing listens on now.
free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 40000))
        port_in_use "$port" || { echo "$port"; return; }
    done
}

mariadb_user_flag() {
    [ "$(id -u)" -eq 0 ] && echo --user=root
}

# The server's folder for temporary files, beside DATADIR. Not the shared /tmp: the server names
# its files there by its process id, and servers in process namespaces of their own (the
# program tests) can have the same id and remove each other's files.
mariadb_tmpdir() {
    echo "${1%/}.tmp"
}

# The only folder the server reads or writes files in (LOAD DATA, load_file, SELECT … INTO
# OUTFILE), beside DATADIR. Nothing puts files there.
mariadb_files_dir() {
    echo "${1%/}.files"
}

# mariadb_private_dirs DATADIR: the server's folders, made 0700 (also when an earlier version
# left them open to everyone).
mariadb_private_dirs() {
    local dir
    for dir in "$1" "$(mariadb_tmpdir "$1")" "$(mariadb_files_dir "$1")"; do
        (umask 077 && mkdir -p "$dir") && chmod 700 "$dir" || return 1
    done
}

# mariadb_install DATADIR: an empty server whose administrator is the OS user running this,
# over the socket only, and no test database.
mariadb_install() {
    mariadb_private_dirs "$1" || return 1
    mariadb-install-db --no-defaults $(mariadb_user_flag) --datadir="$1" \
        --auth-root-authentication-method=socket --auth-root-socket-user="$(id -un)" \
        --skip-test-db --innodb-log-file-size=4M --tmpdir="$(mariadb_tmpdir "$1")" \
        >"$1/install.log" 2>&1 || {
        cat "$1/install.log" >&2
        return 1
    }
}

# mariadb_start DATADIR SOCKET PORT: starts the server and waits until it answers, at most 60 s.
# What the server prints goes to DATADIR/error.log, never to the terminal. Its buffer pool is
# MARIADB_BUFFER_POOL, 32M unless set: the throw-away servers of the tests hold little.
mariadb_start() {
    local datadir=$1 socket=$2 port=$3 deadline=$((SECONDS + 60)) launch=()
    mariadb_private_dirs "$datadir" || return 1
    # setpriv sets the signal and becomes the server; a server that changes its user drops it,
    # so it is for servers that run as the user who starts them, as these do.
    [ -z "${MARIADB_PARENT_DEATH_SIGNAL:-}" ] ||
        launch=(setpriv --pdeathsig "$MARIADB_PARENT_DEATH_SIGNAL")
    "${launch[@]}" mariadbd --no-defaults $(mariadb_user_flag) --datadir="$datadir" \
        --port="$port" --tmpdir="$(mariadb_tmpdir "$datadir")" \
        --secure-file-priv="$(mariadb_files_dir "$datadir")" --bind-address=127.0.0.1 \
        --socket="$socket" --pid-file="$datadir/mariadbd.pid" --log-error="$datadir/error.log" \
        --innodb-buffer-pool-size="${MARIADB_BUFFER_POOL:-32M}" \
        </dev/null >>"$datadir/error.log" 2>&1 &
    MARIADB_PID=$!
    while [ "$SECONDS" -lt "$deadline" ]; do
        if mariadb_ping "$socket"; then
            return 0
        fi
        if ! kill -0 "$MARIADB_PID" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
    echo "The MariaDB server did not start; its log follows." >&2
    tail -n 20 "$datadir/error.log" >&2
    mariadb_stop
    return 1
}

# mariadb_ping SOCKET: true when the server behind SOCKET answers its administrator within 10 s.
# A stopped server (SIGSTOP) still takes the connection into its socket's queue, and the client
# would wait for its greeting for hours.
mariadb_ping() {
    timeout --foreground --kill-after=2 10 \
        mariadb-admin --no-defaults --socket="$1" -u"$(id -un)" ping >/dev/null 2>&1
}

# mariadb_client PROGRAM [ARGS...]: runs a client program, within MARIADB_CLIENT_TIMEOUT seconds
# when that is set. Standard input passes through.
mariadb_client() {
    if [ -n "${MARIADB_CLIENT_TIMEOUT:-}" ]; then
        timeout --foreground --kill-after=2 "$MARIADB_CLIENT_TIMEOUT" "$@"
    else
        "$@"
    fi
}

# Stops the server started by mariadb_start and waits until it has gone; a stopped server
# (SIGSTOP) is let go on to end. It runs on clean-up paths, so it never fails: a server that has
# already gone, or one that ends by the signal (wait then gives 143), is not an error here.
mariadb_stop() {
    if [ -n "$MARIADB_PID" ]; then
        kill -TERM "$MARIADB_PID" 2>/dev/null || true
        kill -CONT "$MARIADB_PID" 2>/dev/null || true
        wait "$MARIADB_PID" 2>/dev/null || true
        MARIADB_PID=
    fi
    return 0
}

# mariadb_admin SOCKET [ARGS...]: the client as the server's administrator over its socket.
mariadb_admin() {
    local socket=$1
    shift
    mariadb_client mariadb --no-defaults --socket="$socket" -u"$(id -un)" "$@"
}

# mariadb_add_test_admin SOCKET: for test programs that cannot use the socket (Windows programs
# under Wine), an administrator of their own over TCP from 127.0.0.1, 'accounts_admin', with a
# random password made now; prints the password. Only throw-away test servers get one.
mariadb_add_test_admin() {
    local password
    password=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
    mariadb_admin "$1" -e "CREATE USER 'accounts_admin'@'127.0.0.1' IDENTIFIED BY '$password';
        GRANT ALL PRIVILEGES ON *.* TO 'accounts_admin'@'127.0.0.1' WITH GRANT OPTION;" || return 1
    echo "$password"
}

# mariadb_secure SOCKET: a server installed by an earlier version let root in without a password,
# also over TCP. Its administrator becomes the OS user running this, over the socket alone; the
# program's account stays as it is. Changes nothing on a server installed as above.
mariadb_secure() {
    local socket=$1 me admin host
    me=$(id -un)
    host=$(hostname)
    if mariadb_admin "$socket" -e 'select 1' >/dev/null 2>&1; then
        admin=$me
    elif mariadb_client mariadb --no-defaults --socket="$socket" -uroot -e 'select 1' \
        >/dev/null 2>&1; then
        admin=root
    else
        return 1
    fi
    mariadb_client mariadb --no-defaults --socket="$socket" -u"$admin" <<SQL
DROP USER IF EXISTS 'root'@'127.0.0.1', 'root'@'::1', 'root'@'$host', ''@'localhost', ''@'$host';
CREATE USER IF NOT EXISTS '$me'@'localhost' IDENTIFIED VIA unix_socket;
GRANT ALL PRIVILEGES ON *.* TO '$me'@'localhost' WITH GRANT OPTION;
ALTER USER 'root'@'localhost' IDENTIFIED VIA mysql_native_password USING 'invalid' OR unix_socket;
SQL
}
