# A virtual display (Xvfb) for the program that only the user who starts it can reach. Sourced
# by scripts/run, scripts/bench and testsupport/e2e/e2e.sh (through which the runs of the real
# program, the package checks and scripts/screenshots get their displays).
#
# The X server is given an authorisation cookie made for it alone (MIT-MAGIC-COOKIE-1, 128
# random bits); a client that does not present it is refused, whoever runs it, so another local
# user can neither watch the program's windows nor type or click into them. The cookie lives in
# a file of mode 0600 in a folder of mode 0700 of the user's, which XAUTHORITY names for the
# user's own clients (the program, xdotool, import, python-xlib). The folder goes when the
# display goes, also when the script that started it was killed: a small watcher that waits for
# the X server removes it.
#
# Needs Xvfb (package xvfb), xauth (xauth), od and mktemp (coreutils).

PRIVATE_DISPLAY_PID= PRIVATE_DISPLAY_WATCHER= PRIVATE_DISPLAY_DIR=

# private_display_start [XVFB_OPTION...]: starts Xvfb on a display number it picks itself, with
# the options given (a screen, -noreset, -terminate...), and waits until it accepts clients, at
# most 10 s. Exports DISPLAY and XAUTHORITY; PRIVATE_DISPLAY_PID is the X server's process.
# Redirections on the call reach the X server and its watcher (close a lock's descriptor there).
private_display_start() {
    local dir host cookie i
    dir=$(mktemp -d "${TMPDIR:-/tmp}/display.XXXXXX") || return 1 # mktemp makes it 0700
    # One entry for every display of this host (the display number is left empty: libXau and
    # python-xlib take such an entry for any number), so the file is complete before the
    # server starts and never written again. An X server that reads an authorisation file
    # without an entry would let every local client in.
    host=$(uname -n | tr -d '\n' | od -An -tx1 | tr -d ' \n')
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    [ ${#cookie} -eq 32 ] || { rm -rf "$dir"; return 1; }
    if ! printf '0100 %04x %s 0000  0012 %s 0010 %s\n' $((${#host} / 2)) "$host" \
        "$(printf 'MIT-MAGIC-COOKIE-1' | od -An -tx1 | tr -d ' \n')" "$cookie" |
        (umask 077 && xauth -q -f "$dir/cookie" nmerge -) 2>/dev/null; then
        rm -rf "$dir"
        return 1
    fi
    (
        Xvfb -displayfd 3 -auth "$dir/cookie" -nolisten tcp "$@" 3>"$dir/number" &
        echo $! >"$dir/pid"
        # The watcher outlives a Ctrl-C or a hang-up that ends its script, to remove the
        # cookie once the display has gone.
        trap '' HUP INT TERM
        wait $!
        rm -rf "$dir"
    ) </dev/null >/dev/null 2>&1 &
    PRIVATE_DISPLAY_WATCHER=$!
    PRIVATE_DISPLAY_DIR=$dir
    # Xvfb writes its display number once it accepts clients.
    for i in $(seq 1 100); do
        [ -s "$dir/number" ] && [ -s "$dir/pid" ] && break
        kill -0 "$PRIVATE_DISPLAY_WATCHER" 2>/dev/null || break
        sleep 0.1
    done
    if ! [ -s "$dir/number" ] || ! [ -s "$dir/pid" ]; then
        private_display_stop
        return 1
    fi
    PRIVATE_DISPLAY_PID=$(cat "$dir/pid")
    export DISPLAY=":$(cat "$dir/number")" XAUTHORITY=$dir/cookie
}

# private_display_stop: ends the display started above, if it still runs, and waits until its
# cookie is gone. Never fails: it runs on clean-up paths.
private_display_stop() {
    if [ -n "$PRIVATE_DISPLAY_WATCHER" ]; then
        [ -z "$PRIVATE_DISPLAY_PID" ] && [ -s "$PRIVATE_DISPLAY_DIR/pid" ] &&
            PRIVATE_DISPLAY_PID=$(cat "$PRIVATE_DISPLAY_DIR/pid")
        [ -z "$PRIVATE_DISPLAY_PID" ] || kill "$PRIVATE_DISPLAY_PID" 2>/dev/null
        wait "$PRIVATE_DISPLAY_WATCHER" 2>/dev/null
    fi
    [ -z "$PRIVATE_DISPLAY_DIR" ] || rm -rf "$PRIVATE_DISPLAY_DIR"
    PRIVATE_DISPLAY_PID= PRIVATE_DISPLAY_WATCHER= PRIVATE_DISPLAY_DIR=
    return 0
}
