#!/usr/bin/env bash
# The Windows program, account-manager.exe, as a Windows user meets it, run by Wine: on a virtual
# display inside private namespaces whose 127.0.0.1:3306 is a provisioned server of our own. It
# starts and signs in, lists the records by 全部, adds a record typed in the editor, Chinese text
# included, deletes another from the list's popup menu and closes with exit code 0. Then the
# database must hold exactly that: the new record as typed, enciphered as the program
# enciphers, the deleted one gone, every other row as it was.
#
#   windows_session_test.sh LAUNCHER PROGRAM SOURCE_DIR OUTPUT_DIR SAMPLE_RECORDS LISTED_ROWS
#                           [PICTURES_DIR]
#
# LAUNCHER runs a Windows program (the build's wine-run.sh); SAMPLE_RECORDS and LISTED_ROWS are
# the Windows builds of the test helpers of that name. The program's windows live on a Wine
# desktop, which draws their frames and captions as Windows does. Wine offers no accessibility
# bridge to Linux tools: the run clicks and types with xdotool at the places the windows'
# layouts give, finds popups and message boxes as X windows, and reads what happened from the
# database and from the screenshots of each step it leaves in OUTPUT_DIR. With PICTURES_DIR,
# the main window with the records listed and the editor with the record typed are saved there
# too, each in its frame.
#
# Needs what testsupport/e2e/e2e.sh needs (namespaces, Xvfb, xdotool, ImageMagick, MariaDB's
# server) and Wine with its fonts (a prefix of the run's own, scripts/lib/wine.sh).
set -euo pipefail
launcher=$1 program=$2 source=$3 output=$4 sample_records=$5 listed_rows=$6 pictures=${7:-}

source "$source/testsupport/e2e/e2e.sh"
e2e_enter_namespaces "$@"
e2e_begin windows-session "$source" "$output"
# The windows platform of Qt, on the display; its fonts are the ones Wine finds.
unset QT_QPA_FONTDIR

# What the user types into the editor; the date is left as the editor shows it, today.
company='华南科技' server='一区' account='王小明' password="密码'\\99"
reg_info=$'邮箱：wang@例子.cn\n第二行' remark='新增的记录'
e2e_start_display "$company" "$server" "$account" "$password" "$reg_info" "$remark"
e2e_start_server
# Windows' own frames and captions around the windows, drawn by Wine on a desktop of its own.
e2e_start_wine wine 1024x720
# The Windows program's output is text: its line ends are CR LF.
windows() {
    "$launcher" "$@" | tr -d '\r'
}
windows "$sample_records" | mariadb_admin "$SOCKET" --default-character-set=gbk ceshi1 ||
    fail "the sample records did not load"
sql "insert into ceshi1.r_info(r_user,r_type,r_type1,r_name,r_pass,r_trat,r_date,r_remar)
     values('guest','搜狐','一区','guest1','','','2018-08-08','他人的记录')"
# The general log tells when the program has sent a statement.
sql "set global log_output='TABLE'; set global general_log=1"

before=$(table_contents)
# listed CONDITION: the rows the list shows for the administrator's records that meet the
# condition, as listed_rows prints them, in the order the server gives them.
listed() {
    listed_records "$1" | windows "$listed_rows"
}
# sent PATTERN: how many statements like PATTERN the program has sent.
sent() {
    sql "select count(*) from mysql.general_log where command_type='Query'
         and user_host like 'kobrit[kobrit]%' and argument like '$1'"
}
# A popup of the program (a combo box's list, a menu) is an X window of its own that Wine names
# after the program; wait_for_popup sets X, Y, WIDTH and HEIGHT to its place and size.
wait_for_popup() {
    local popup
    wait_until 5 'popup=$(xdotool search --onlyvisible --name "^account-manager\$" 2>/dev/null |
                          head -n 1); [ -n "$popup" ]' || return 1
    geometry "$popup"
}
# answer_message TEXT SHOT: waits for the message box (TEXT is what it must say, as the
# screenshot SHOT shows), and presses its one button, centred under the text, 24 pixels above
# the bottom of the client area, the frame's bottom edge 4 pixels below that.
answer_message() {
    local box X Y WIDTH HEIGHT
    box=$(wait_for_window "$MESSAGE_TITLE") || fail "no message came up; \"$1\" was due"
    shot "$2"
    geometry "$box"
    for _ in 1 2 3; do
        click_at $((X + WIDTH / 2)) $((Y + HEIGHT - 28))
        wait_until_gone "$MESSAGE_TITLE" && return 0
    done
    fail "the message \"$1\" did not close"
}
save_picture() {
    if [ -n "$pictures" ]; then
        sleep 0.5
        import -window "$1" "$pictures/$2.png"
    fi
}

e2e_start_program "$launcher" "$program"
main=$(wait_for_window "$MAIN_WINDOW_TITLE") || fail "the main window did not open"
main_place=$(client_place "$main" 794 572)

# Start-up: signed in once, the company filter filled.
wait_until 30 '[ "$(sign_ins)" = 1 ]' || fail "no sign-in row after the start"
wait_until 10 '[ "$(sent "select distinct r_type %")" = 1 ]' ||
    fail "the company filter was not filled"
shot windows-session-started

# 全部, the first item of the company filter's list.
items=$(($(sql "select count(distinct r_type) from ceshi1.r_info where r_user='admin'") + 1))
lists_before=$(sent '% limit 0,100')
click_client "$main_place" 124 39
wait_for_popup || fail "the company filter's list did not drop down"
shot windows-session-companies
click_at $((X + WIDTH / 2)) $((Y + HEIGHT / (2 * items)))
wait_until 10 '[ "$(sent "% limit 0,100")" -gt "$lists_before" ]' || fail "全部 listed nothing"
shot windows-session-all

# A record added: the company and server typed into the editor's boxes.
click_client "$main_place" 744 39 # 添加数据
editor=$(wait_for_window 添加账号信息) || fail "添加数据 opened no editor"
editor_place=$(client_place "$editor" 450 353)
type_into_client "$editor_place" 122 20 "$company"
type_into_client "$editor_place" 122 50 "$server"
type_into_client "$editor_place" 350 20 "$account"
type_into_client "$editor_place" 350 50 "$password"
type_into_client "$editor_place" 257 142 "$reg_info"
type_into_client "$editor_place" 257 266 "$remark"
shot windows-session-typed
save_picture "$editor" windows-editor-add
lists_before=$(sent '% limit 0,100')
click_client "$editor_place" 229 332 # 确定
answer_message 添加信息成功！ windows-session-saved
wait_until_gone 添加账号信息 || fail "the editor stayed open after the save"
added=$(sql "select max(r_id) from ceshi1.r_info")
stored=$(listed "and r_id=$added")
expected=$(row 1 "$company" "$server" "$account" "$password" "${reg_info//$'\n'/$'\r\n'}" \
    "$(date +%F)" "$remark" "$added")
[ "$stored" = "$expected" ] || fail "the record is stored as
$stored
not as typed:
$expected"
# The refresh after the save lists 全部 again, the new record with them.
wait_until 10 '[ "$(sent "% limit 0,100")" -gt "$lists_before" ]' ||
    fail "the list was not refreshed after the save"
shot windows-session-refreshed
save_picture "$main" windows-main-window

# The first row deleted: a right press on it, then the menu's one item, 删除选中. The list's
# header ends 83 pixels down the page and its rows are 30 pixels high.
first=$(listed '' | head -n 1 | cut -f 9)
click_client "$main_place" 400 98 3
wait_for_popup || fail "the right press popped up no menu"
shot windows-session-menu
click_at $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
answer_message 删除信息成功！ windows-session-deleted
shot windows-session-after-deletion

# Closed by the close box at the right end of the caption.
geometry "$main"
click_at $((X + WIDTH - 13)) $((Y + 12))
expect_exit_0 10
wait_until 5 '[ "$(program_connections)" = 0 ]' || fail "the connection stayed open"

# The database: the new record added, the first listed one gone, nothing else changed.
after=$(table_contents)
[ "$(sql "select count(*) from ceshi1.r_info where r_id=$first")" = 0 ] ||
    fail "the record of the first row, $first, is still stored"
without() {
    grep -v -e "^$1"$'\t'
}
[ "$(without "$first" <<<"$before")" = "$(without "$added" <<<"$after")" ] ||
    fail "records the session did not touch, or the users table, changed:
$(diff <(echo "$before") <(echo "$after"))"
[ "$(sql "select r_user from ceshi1.r_info where r_id=$added")" = admin ] ||
    fail "the new record is not the administrator's"
# An enciphered field: uppercase hexadecimal, 2 * (its GBK length + 10) characters.
for field in "r_pass:$password" "r_trat:${reg_info//$'\n'/$'\r\n'}"; do
    column=${field%%:*} plain=${field#*:}
    length=$(printf '%s' "$plain" | iconv -f UTF-8 -t GBK | wc -c)
    value=$(sql "select $column from ceshi1.r_info where r_id=$added")
    [[ $value =~ ^[0-9A-F]+$ ]] && [ ${#value} -eq $((2 * length + 20)) ] ||
        fail "$column is stored as $value, for a plain text of $length bytes"
done
[ "$(sign_ins)" = 1 ] || fail "$(sign_ins) sign-in rows, not 1"
echo "PASS: a session of the Windows program under Wine"
