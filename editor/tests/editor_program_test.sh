#!/usr/bin/env bash
# The account editor in the real program, driven as a user drives it: on a virtual display,
# inside a private network namespace whose 127.0.0.1:3306 is a provisioned server of our own.
#
#   editor_program_test.sh PROGRAM SOURCE_DIR OUTPUT_DIR
#
# Adds a record with Chinese text typed through the keyboard, lists it, changes it through a
# double click in the list, and closes the main window while the editor is open. Screenshots
# of each step are left in OUTPUT_DIR.
set -euo pipefail
program=$1 source=$2 output=$3

source "$source/scripts/lib/mariadb.sh"
if [ -z "${IN_PRIVATE_NETWORK:-}" ]; then
    unshare_flags=-n
    [ "$(id -u)" -eq 0 ] || unshare_flags=-rn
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
[ "$IN_PRIVATE_NETWORK" = host ] || ip link set lo up
unset QT_QPA_PLATFORM
# Characters, not bytes, in ${#text} and printf.
export LC_ALL=C.UTF-8

scratch=$(mktemp -d "${TMPDIR:-/tmp}/editor-program-test.XXXXXX")
xvfb_pid= program_pid=
cleanup() {
    # Everything is stopped even when something is already gone: no exit on a failed kill.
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
    import -window root "$output/editor-failure.png" 2>/dev/null || true
    exit 1
}
shot() {
    sleep 0.5
    import -window root "$output/$1.png"
}

# -noreset: the keyboard set up below must outlast the moment no client is connected.
Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/display" \
    >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
done
[ -s "$scratch/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$scratch/display")"

# What the user types. Every character gets a key of its own before the program starts, so that
# typing it changes no key binding under the program's feet.
company='腾讯科技' server='华东一区' account='测试账号' password="密码'123"
reg_info=$'第一行：注册邮箱\n第二行：手机号' remark='备注文字' remark_added='（已修改）'
/usr/bin/python3 "$source/editor/tests/prepare_keyboard.py" "$company" "$server" "$account" \
    "$password" "$reg_info" "$remark" "$remark_added" || fail "cannot bind the keys"

socket="$scratch/mariadb.sock"
mariadb_install "$scratch/data"
mariadb_start "$scratch/data" "$socket" 3306
mariadb_admin "$socket" <"$source/db/schema.sql"
# A record's column, as UTF-8.
stored() {
    mariadb_admin "$socket" --default-character-set=utf8mb4 -N ceshi1 -e \
        "select $1 from r_info order by r_id desc limit 1"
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
wait_until_gone() {
    for _ in $(seq 1 50); do
        xdotool search --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}
# click WINDOW X Y [COUNT]: the left button at a place of the window's client area.
click() {
    xdotool mousemove --window "$1" "$2" "$3" click --repeat "${4:-1}" --delay 80 1
    sleep 0.2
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
# Reads the message box that is up, then closes it with Enter.
answer_message() {
    local box
    box=$(wait_for_window '温馨提示！') || fail "no message came up"
    shot "$1"
    xdotool windowactivate --sync "$box" key --clearmodifiers Return 2>/dev/null ||
        xdotool key Return
    wait_until_gone '温馨提示！' || fail "the message did not close"
}

"$program" &
program_pid=$!
main=$(wait_for_window 'Brelmo-账号管理系统1.0版本') || fail "the main window did not open"
sleep 0.5

# Places in the client areas, from the two windows' layouts.
click "$main" 744 39  # 添加数据
editor=$(wait_for_window '添加账号信息') || fail "添加数据 opened no editor"
type_into "$editor" 122 20 "$company"
type_into "$editor" 122 50 "$server"
type_into "$editor" 350 20 "$account"
type_into "$editor" 350 50 "$password"
type_into "$editor" 257 142 "$reg_info"
type_into "$editor" 257 266 "$remark"
shot editor-add
click "$editor" 229 332  # 确定
answer_message editor-add-saved
wait_until_gone '添加账号信息' || fail "the editor stayed open after the record was added"
for field in "r_type:$company" "r_type1:$server" "r_name:$account" "r_remar:$remark"; do
    column=${field%%:*} typed=${field#*:}
    [ "$(stored "$column")" = "$typed" ] || fail "$column was stored as '$(stored "$column")'"
done
[ "$(stored 'hex(r_remar)')" = "$(printf '%s' "$remark" | iconv -f UTF-8 -t GBK | od -An -tx1 | tr -d ' \n' | tr a-f A-F)" ] ||
    fail "the remark was not stored as GBK"

# The company filter: the first item, 全部, lists the record.
click "$main" 124 39
xdotool key Down
sleep 0.3
xdotool key Return
sleep 0.5
shot main-listed

# The first row of the list, double-clicked.
click "$main" 250 93 2
editor=$(wait_for_window '修改账号信息') || fail "a double click on the row opened no editor"
shot editor-edit
type_into "$editor" 257 266 ''
xdotool key ctrl+End
type_text "$remark_added"
shot editor-edit-typed
click "$editor" 229 332  # 确定
answer_message editor-edit-saved
wait_until_gone '修改账号信息' || fail "the editor stayed open after the record was changed"
[ "$(stored r_remar)" = "$remark$remark_added" ] || fail "the remark was stored as '$(stored r_remar)'"
[ "$(mariadb_admin "$socket" -N ceshi1 -e 'select count(*) from r_info')" = 1 ] ||
    fail "the edit added a record"

# Closing the main window with the editor open ends the program. On a loaded machine a close
# sent just as a window appears now and then never reaches the program, so the close is asked
# for again while the program runs.
click "$main" 744 39
wait_for_window '添加账号信息' >/dev/null || fail "添加数据 opened no editor"
sleep 0.5
for _ in 1 2 3; do
    kill -0 "$program_pid" 2>/dev/null || break
    /usr/bin/python3 "$source/app/tests/close_window.py" "$main" 2>/dev/null || true
    for _ in $(seq 1 50); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.1
    done
done
kill -0 "$program_pid" 2>/dev/null && fail "the program kept running with the main window closed"
status=0
wait "$program_pid" || status=$?
program_pid=
[ "$status" -eq 0 ] || fail "the program exited with $status"
echo "PASS: the editor added and changed a record"
