# What the runs of the real program share: private namespaces in which its built-in
# 127.0.0.1:3306 is ours alone, a virtual display that only this user's clients reach, a private
# MariaDB server, the accessibility bus, the user's pointer and keyboard through xdotool, and a
# clean-up that stops all of it. Needs what scripts/setup installs, and root or user namespaces
# (without them it runs on the host while 127.0.0.1:3306 is free).
#
# A harness sources this file and then, in this order:
#   e2e_enter_namespaces "$@"     runs the harness again inside the namespaces
#   e2e_begin NAME SOURCE OUTPUT  scratch folder, clean-up on exit; failure screenshots are
#                                 OUTPUT/NAME-failure.png
# and starts what it needs: e2e_start_display [TEXT...], e2e_start_window_manager,
# e2e_start_server, e2e_start_accessibility, e2e_start_busy_loops COUNT, e2e_start_wine
# [NAME [DESKTOP]], e2e_start_program COMMAND. Whatever way the harness ends, the clean-up stops
# all that was started and the harness keeps its exit status.
#
# Waits are for conditions, with a deadline: a loaded machine makes everything slow.
#
# Needs unshare (root, or user namespaces), Xvfb, xdotool, ImageMagick, python3-xlib, MariaDB's
# server (scripts/lib/mariadb.sh), for the accessibility bus dbus-daemon and at-spi2-core, for
# Windows programs Wine (scripts/lib/wine.sh): what scripts/setup and scripts/lib/windows.sh
# install.

E2E_LIBRARY_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$E2E_LIBRARY_DIR/../../scripts/lib/mariadb.sh"
source "$E2E_LIBRARY_DIR/../../scripts/lib/display.sh"
source "$E2E_LIBRARY_DIR/../../scripts/lib/wine.sh"
source "$E2E_LIBRARY_DIR/../checks.sh"

E2E_NAME= E2E_SOURCE= E2E_OUTPUT= E2E_SCRATCH=
E2E_XVFB_PID= E2E_WM_PID= E2E_BUS_PID= E2E_A11Y_PID= PROGRAM_PID= SOCKET=
E2E_BUSY_PIDS=()
MAIN_WINDOW_TITLE='Brelmo-账号管理系统1.0版本'
MESSAGE_TITLE='温馨提示！'

# Network, mount and process namespaces of their own. The mount namespace keeps the X server's
# socket files ours: other runs may use the same display number in namespaces of their own, and
# a client that connects by the socket file (python-xlib does) would otherwise reach their
# server. The process namespace ends every process left in it, the accessibility services
# included, when the harness ends or is killed.
e2e_enter_namespaces() {
    [ -z "${E2E_NAMESPACE:-}" ] || return 0
    local flags=(--net --mount --pid --fork --kill-child --mount-proc)
    [ "$(id -u)" -eq 0 ] || flags=(--map-root-user "${flags[@]}")
    if unshare "${flags[@]}" true 2>/dev/null; then
        exec unshare "${flags[@]}" env E2E_NAMESPACE=private bash "$0" "$@"
    fi
    # No namespaces on this machine: the host's loopback serves while 3306 is free.
    if port_in_use 3306; then
        echo "FAIL: no private network namespace here, and 127.0.0.1:3306 is taken" >&2
        exit 1
    fi
    E2E_NAMESPACE=host
}

e2e_begin() {
    E2E_NAME=$1 E2E_SOURCE=$2 E2E_OUTPUT=$3
    if [ "$E2E_NAMESPACE" = private ]; then
        ip link set lo up
        mkdir -p /tmp/.X11-unix
        mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
    fi
    unset QT_QPA_PLATFORM
    # Characters, not bytes, in ${#text} and printf.
    export LC_ALL=C.UTF-8
    mkdir -p "$E2E_OUTPUT"
    E2E_SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/$E2E_NAME.XXXXXX")
    # Process numbers in a namespace of their own repeat those of other runs: files that the
    # server names after its process number must not meet theirs in a shared /tmp.
    mkdir "$E2E_SCRATCH/tmp"
    export TMPDIR=$E2E_SCRATCH/tmp
    trap e2e_cleanup EXIT
    # Signals end the harness through its exit, and so through the clean-up, also where it is
    # the first process of its process namespace, which ignores signals it has no handler for.
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
}

# e2e_stop PID: ends a process of ours and waits for it; quiet when it has already gone.
e2e_stop() {
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    return 0
}

e2e_cleanup() {
    local status=$?
    # Runs to the end whatever fails in it: a process already gone, a wait that returns 143.
    set +e
    trap - EXIT
    # Wine's own end for its programs: a Windows program may not end by a signal while it shows
    # a modal window.
    wine_prefix_stop
    e2e_stop "$PROGRAM_PID"
    PROGRAM_PID=
    local pid
    for pid in "${E2E_BUSY_PIDS[@]}"; do
        e2e_stop "$pid"
    done
    E2E_BUSY_PIDS=()
    mariadb_stop
    e2e_stop "$E2E_A11Y_PID"
    e2e_stop "$E2E_BUS_PID"
    e2e_stop "$E2E_WM_PID"
    private_display_stop
    E2E_A11Y_PID= E2E_BUS_PID= E2E_WM_PID= E2E_XVFB_PID=
    [ -z "$E2E_SCRATCH" ] || rm -rf "$E2E_SCRATCH"
    exit "$status"
}

fail() {
    echo "FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ]; then
        import -window root "$E2E_OUTPUT/$E2E_NAME-failure.png" 2>/dev/null
        [ -z "$E2E_BUS_PID" ] || screen tree >"$E2E_OUTPUT/$E2E_NAME-failure-tree.txt" 2>&1
    fi
    exit 1
}

# shot NAME: a screenshot of the whole display, once what was drawn last has settled.
shot() {
    sleep 0.5
    import -window root "$E2E_OUTPUT/$1.png"
}


# e2e_start_display [TEXT...]: a virtual display of our own, which only this user's clients
# reach (scripts/lib/display.sh); every character of the texts gets a key of its own before the
# program starts (see prepare_keyboard.py), and keys do not repeat.
e2e_start_display() {
    # -noreset: the keyboard set up here must outlast the moment no client is connected.
    private_display_start -noreset -screen 0 1280x800x24 || fail "Xvfb did not start"
    E2E_XVFB_PID=$PRIVATE_DISPLAY_PID
    /usr/bin/python3 "$E2E_LIBRARY_DIR/prepare_keyboard.py" "$@" || fail "cannot bind the keys"
}

# e2e_start_window_manager: frames with captions around the windows, for pictures that people
# look at. The tests run without one: nothing then moves or activates a window but the program.
e2e_start_window_manager() {
    jwm -f "$E2E_LIBRARY_DIR/jwmrc" 2>/dev/null &
    E2E_WM_PID=$!
    wait_until 10 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
        fail "the window manager did not start"
}

# e2e_start_wine [NAME [DESKTOP]]: a Wine of our own for Windows programs, its prefix NAME (wine)
# in the scratch folder, in place of the one started before (scripts/lib/wine.sh); DESKTOP as
# there.
e2e_start_wine() {
    local name=${1:-wine}
    wine_prefix_start "$E2E_SCRATCH/$name" "${2:-}" || fail "Wine did not set up its prefix $name"
}

# The windows of Windows programs on Wine's desktop (e2e_start_wine NAME DESKTOP) are X windows
# inside the desktop's, where xdotool's own geometry is wrong; these helpers place them by the X
# server's absolute coordinates.
# geometry WINDOW: sets X, Y, WIDTH and HEIGHT to the window's place on the screen and its size.
geometry() {
    local info
    info=$(xwininfo -id "$1") || return 1
    X=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    Y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    WIDTH=$(sed -n 's/^ *Width: *//p' <<<"$info")
    HEIGHT=$(sed -n 's/^ *Height: *//p' <<<"$info")
}
# A window's X window holds its frame: client_place WINDOW CLIENT_WIDTH CLIENT_HEIGHT prints
# where its client area begins on the screen, for a frame as wide at the bottom as at the sides.
client_place() {
    local X Y WIDTH HEIGHT border
    geometry "$1"
    border=$(((WIDTH - $2) / 2))
    echo "$((X + border)) $((Y + HEIGHT - $3 - border))"
}
# click_client PLACE X Y [BUTTON]: a button at a place of a client area that begins at PLACE.
click_client() {
    local left top
    read -r left top <<<"$1"
    click_at $((left + $2)) $((top + $3)) "${4:-1}"
}
type_into_client() {
    click_client "$1" "$2" "$3"
    type_text "$4"
}

# e2e_start_server: a provisioned server on 127.0.0.1:3306; SOCKET is its socket.
e2e_start_server() {
    SOCKET=$E2E_SCRATCH/mariadb.sock
    mariadb_install "$E2E_SCRATCH/data" || fail "cannot install a MariaDB server"
    mariadb_start "$E2E_SCRATCH/data" "$SOCKET" 3306 || fail "the MariaDB server did not start"
    mariadb_admin "$SOCKET" <"$E2E_SOURCE/db/schema.sql" || fail "the schema did not load"
}

# sql STATEMENTS: runs them as root, UTF-8 in and out, and prints the rows without headers.
sql() {
    mariadb_admin "$SOCKET" --default-character-set=utf8mb4 -N -e "$1"
}

# Every row of r_info, and the users table, byte for byte.
table_contents() {
    sql "select r_id,r_user,hex(r_type),hex(r_type1),hex(r_name),r_pass,r_trat,r_date,
                hex(r_remar) from ceshi1.r_info order by r_id;
         checksum table ceshi1.u_name"
}

# listed_records CONDITION: the administrator's records that meet the condition, at most 100 in
# the order the server gives them, as the listed_rows helper reads them (in hexadecimal).
listed_records() {
    sql "select hex(r_type),hex(r_type1),hex(r_name),hex(r_pass),hex(r_trat),
                hex(cast(r_date as char)),hex(r_remar),hex(cast(r_id as char))
         from ceshi1.r_info where r_user='admin' $1 limit 0,100"
}

sign_ins() {
    sql "select count(*) from ceshi1.login_record"
}

program_connections() {
    sql "select count(*) from information_schema.processlist where user='kobrit'"
}

# e2e_start_accessibility: the accessibility bus on a session bus of our own, and Qt's bridge
# switched on for the program, so that `screen` can read its windows.
e2e_start_accessibility() {
    export XDG_RUNTIME_DIR=$E2E_SCRATCH/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    # The session bus starts no service on demand: all that runs on it is started here.
    cat >"$E2E_SCRATCH/session-bus.conf" <<EOF
<busconfig>
  <type>session</type>
  <listen>unix:path=$XDG_RUNTIME_DIR/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    dbus-daemon --config-file="$E2E_SCRATCH/session-bus.conf" --nofork --print-address=3 \
        3>"$E2E_SCRATCH/bus-address" 2>/dev/null &
    E2E_BUS_PID=$!
    wait_until 10 '[ -s "$E2E_SCRATCH/bus-address" ]' || fail "the session bus did not start"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$E2E_SCRATCH/bus-address")
    export DBUS_SESSION_BUS_ADDRESS
    # Qt's bridge asks for the accessibility bus only if its launcher is on the session bus
    # when the program starts.
    /usr/libexec/at-spi-bus-launcher --launch-immediately 2>/dev/null &
    E2E_A11Y_PID=$!
    wait_until 10 'dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
                       org.a11y.Bus.GetAddress >/dev/null 2>&1' ||
        fail "the accessibility bus did not start"
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# screen COMMAND [ARGUMENT...]: what the program shows, read as a screen reader does; see
# read_screen.py.
screen() {
    /usr/bin/python3 "$E2E_LIBRARY_DIR/read_screen.py" "$@"
}

# e2e_start_busy_loops COUNT: COUNT processes that each keep a processor busy (sha256sum of an
# endless stream), at the harness's own priority, until the clean-up.
e2e_start_busy_loops() {
    local i
    for ((i = 0; i < $1; i++)); do
        sha256sum /dev/zero >/dev/null &
        E2E_BUSY_PIDS+=($!)
    done
}

# e2e_start_program COMMAND [ARGUMENT...]
e2e_start_program() {
    "$@" &
    PROGRAM_PID=$!
}

program_running() {
    kill -0 "$PROGRAM_PID" 2>/dev/null
}

# The texts of the main window's status bar, one part a line.
status_bar() {
    screen parts "$MAIN_WINDOW_TITLE" 'filler:状态条' 2>/dev/null
}

# wait_for_sign_in: waits until the status bar shows the signed-in user, start-up's last step.
wait_for_sign_in() {
    wait_until 15 signed_in ||
        fail "the status bar does not show the signed-in user: $(status_bar)"
}
signed_in() {
    local parts
    parts=$(status_bar)
    [ "${parts%%$'\n'*}" = 当前用户：超级管理员 ]
}

# expect_exit_0 SECONDS: waits for the program to end by itself and checks its exit code.
expect_exit_0() {
    wait_until "$1" '! program_running' || fail "the program did not end"
    local status=0
    wait "$PROGRAM_PID" || status=$?
    PROGRAM_PID=
    [ "$status" -eq 0 ] || fail "the program exited with $status"
}

# close_program WINDOW: asks the window to close, once, as its close box does; the program must
# end within 10 s with exit code 0. close_window.py returns only once the X server has delivered
# the request, so a program that stays has not acted on it.
close_program() {
    /usr/bin/python3 "$E2E_LIBRARY_DIR/close_window.py" "$1" || fail "the close was not sent"
    expect_exit_0 10
}

# wait_for_window TITLE: waits for a window with the title and prints its id.
wait_for_window() {
    local title=$1 id
    wait_until 15 'id=$(xdotool search --name "^$title\$" 2>/dev/null | head -n 1); [ -n "$id" ]' ||
        return 1
    echo "$id"
}

wait_until_gone() {
    local title=$1
    wait_until 10 '! xdotool search --name "^$title\$" >/dev/null 2>&1'
}

# wait_for_popup: waits for a popup of the program (a combo box's list, a menu: a window of
# its own without a caption, which X names after the program) and sets X, Y, WIDTH and HEIGHT
# to its place and size.
wait_for_popup() {
    local popup
    wait_until 5 'popup=$(shown_popup); [ -n "$popup" ]' || return 1
    eval "$(xdotool getwindowgeometry --shell "$popup")"
}
shown_popup() {
    local window
    for window in $(xdotool search --onlyvisible --classname '^account-manager$' 2>/dev/null); do
        case $(xdotool getwindowname "$window" 2>/dev/null) in
            '' | account-manager) echo "$window" ;;
        esac
    done
}

# click WINDOW X Y [COUNT]: the left button at a place of the window's client area.
click() {
    xdotool mousemove --window "$1" "$2" "$3" click --repeat "${4:-1}" --delay 80 1
    sleep 0.2
}

# click_at X Y [BUTTON]: a button at a place of the screen.
click_at() {
    xdotool mousemove "$1" "$2" click "${3:-1}"
    sleep 0.2
}

# pick_item WINDOW X Y CONTROL ITEM [SHOT]: drops down the list of the combo box at the place
# X Y of the window and clicks the item, found by its text (CONTROL as read_screen.py takes it);
# SHOT is a screenshot of the dropped-down list.
pick_item() {
    local window=$1 x=$2 y=$3 control=$4 item=$5 place
    click "$window" "$x" "$y"
    wait_for_popup || fail "the list of $control did not drop down"
    place=$(screen item-centre "$(xdotool getwindowname "$window")" "$control" "$item") ||
        fail "the list of $control shows no item \"$item\""
    [ -z "${6:-}" ] || shot "$6"
    # The item can lie where the box was clicked: a second click there within the double-click
    # time would read as a double click.
    sleep 0.6
    click_at $place
}

# type_text TEXT: presses the key of each character in turn; a newline is the Enter key.
type_text() {
    local text=$1 i character keys=()
    for ((i = 0; i < ${#text}; i++)); do
        character=${text:i:1}
        if [ "$character" = $'\n' ]; then
            keys+=(Return)
        else
            keys+=("$(printf 'U%04X' "'$character")")
        fi
    done
    [ ${#keys[@]} -eq 0 ] || xdotool key --delay 40 "${keys[@]}"
}

# type_into WINDOW X Y TEXT: clicks a box and types the text.
type_into() {
    click "$1" "$2" "$3"
    type_text "$4"
}

# enter_text WINDOW X Y CONTROL TEXT: clicks the box at X Y of the window, replaces its text by
# TEXT as the user types it, and reads the box (CONTROL as read_screen.py takes it) until it
# holds TEXT; types it again when a key got lost.
enter_text() {
    local window=$1 x=$2 y=$3 control=$4 text=$5 caption
    caption=$(xdotool getwindowname "$window")
    for _ in 1 2 3; do
        click "$window" "$x" "$y"
        xdotool key ctrl+a
        type_text "$text"
        wait_until 5 '[ "$(screen text "$caption" "$control" 2>/dev/null)" = \
                        "$(escaped "$text")" ]' && return 0
    done
    fail "$control holds \"$(screen text "$caption" "$control")\", not \"$text\""
}

# enter_date WINDOW X Y CONTROL YYYY-MM-DD: types the date's digits into the date box whose year
# shows at X Y of the window: each part moves on to the next when it is full.
enter_date() {
    local window=$1 x=$2 y=$3 control=$4 date=$5 caption
    caption=$(xdotool getwindowname "$window")
    for _ in 1 2 3; do
        click "$window" "$x" "$y"
        type_text "${date//-/}"
        wait_until 5 '[ "$(screen text "$caption" "$control" 2>/dev/null)" = "$date" ]' && return 0
    done
    fail "$control shows $(screen text "$caption" "$control"), not $date"
}

# escaped TEXT: the text as read_screen.py and listed_rows print a value.
escaped() {
    local text=${1//\\/\\\\}
    text=${text//$'\t'/\\t}
    text=${text//$'\n'/\\n}
    printf '%s' "${text//$'\r'/\\r}"
}

# row CELL...: a row of the list as read_screen.py and listed_rows print it.
row() {
    local cells=() cell
    for cell in "$@"; do
        cells+=("$(escaped "$cell")")
    done
    (IFS=$'\t' && echo "${cells[*]}")
}

# answer_message TEXT SHOT: waits for the message box, checks that it is the only one and says
# TEXT (read aloud, when the accessibility bus runs), takes the screenshot SHOT and closes the
# box with Enter, again if the key got lost.
answer_message() {
    local text=$1 box shown
    box=$(wait_for_window "$MESSAGE_TITLE") || fail "no message came up; \"$text\" was due"
    if [ -n "$E2E_BUS_PID" ]; then
        wait_until 10 'shown=$(screen messages 2>/dev/null); [ "$shown" = "$(escaped "$text")" ]' ||
            fail "the message read \"$shown\", not \"$text\""
    fi
    shot "$2"
    for _ in 1 2 3; do
        xdotool windowactivate --sync "$box" key --clearmodifiers Return 2>/dev/null ||
            xdotool key Return
        wait_until_gone "$MESSAGE_TITLE" && return 0
    done
    fail "the message \"$1\" did not close"
}
