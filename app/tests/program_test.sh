#!/usr/bin/env bash
# The real program, run as a user runs it, on a virtual display inside private namespaces, so
# that its built-in 127.0.0.1:3306 is ours alone. What it shows is read through the
# accessibility tree, as a screen reader reads it.
#
#   program_test.sh connected PROGRAM SOURCE_DIR OUTPUT_DIR SAMPLE_RECORDS
#       a provisioned server with a few records (SQL from SAMPLE_RECORDS) listens on 3306: the
#       window opens with the program's connection open on the server and signed in once;
#       "全部" picked in the company combo box lists the records (connected-records.png shows
#       them); the help text of 系统设置 is read whole; closing the window closes the
#       connection and ends the process with 0.
#   program_test.sh no-server PROGRAM SOURCE_DIR OUTPUT_DIR
#       nothing listens: one message box says "连接数据库失败！" over the window; once it is
#       dismissed no other comes, the window stays with empty filters, an empty list and the
#       status bar as it starts, and closing it ends the process with 0.
#   program_test.sh no-admin PROGRAM SOURCE_DIR OUTPUT_DIR
#       the server has no administrator row: the sign-in fails and a message box says so over
#       a window that was never filled; once it is dismissed the process ends by itself with 0,
#       and no sign-in row was written.
# Screenshots are left in OUTPUT_DIR.
set -euo pipefail
mode=$1 program=$2 source=$3 output=$4 sample_records=${5:-}

source "$source/testsupport/e2e/e2e.sh"
e2e_enter_namespaces "$@"
e2e_begin "$mode" "$source" "$output"
e2e_start_display
e2e_start_accessibility

if [ "$mode" != no-server ]; then
    e2e_start_server
fi
if [ "$mode" = connected ]; then
    "$sample_records" | mariadb_admin "$SOCKET" --default-character-set=gbk ceshi1
    sql "set global log_output='TABLE'; set global general_log=1"
fi
if [ "$mode" = no-admin ]; then
    sql "delete from ceshi1.u_name"
fi

# The status bar's two parts as the program starts.
initial_status=$'当前用户：\n提示信息：床前明月光，疑是地上霜。举头望明月，低头思故乡。'

e2e_start_program "$program"

if [ "$mode" = no-admin ]; then
    wait_for_window "$MESSAGE_TITLE" >/dev/null || fail "no message came up"
    wait_until 10 'text=$(screen messages 2>/dev/null); [ -n "$text" ]' ||
        fail "the message box cannot be read"
    [[ $text =~ ^数据库出现故障！请联系QQ：[0-9]+帮忙解决！$ ]] ||
        fail "the sign-in failure read \"$text\""
    [ "$(status_bar)" = "$initial_status" ] || fail "the window was filled after a failed sign-in"
    program_running || fail "the program ended before the message was closed"
    answer_message "$text" "$mode-message"
    expect_exit_0 10
    [ "$(sign_ins)" = 0 ] || fail "a failed sign-in wrote a login_record row"
    echo "PASS: $mode"
    exit 0
fi

if [ "$mode" = no-server ]; then
    answer_message '连接数据库失败！' "$mode-message"
    # Once: no second message comes.
    ! wait_until 2 'xdotool search --name "^$MESSAGE_TITLE\$" >/dev/null 2>&1' ||
        fail "a second message came up"
fi

window=$(wait_for_window "$MAIN_WINDOW_TITLE") || fail "the main window did not open"
wait_until 10 'screen parts "$MAIN_WINDOW_TITLE" "filler:状态条" >/dev/null 2>&1' ||
    fail "the main window cannot be read"
program_running || fail "the program ended by itself"
shot "$mode-main-window"

if [ "$mode" = no-server ]; then
    [ "$(status_bar)" = "$initial_status" ] || fail "the status bar reads: $(status_bar)"
    for combo in '组合框_科技公司:combo box#0' '组合框_服务器:combo box#1'; do
        [ -z "$(screen items "$MAIN_WINDOW_TITLE" "${combo#*:}")" ] ||
            fail "${combo%%:*} has items without a connection"
    done
    [ -z "$(screen rows "$MAIN_WINDOW_TITLE")" ] || fail "the list has rows without a connection"
fi

if [ "$mode" = connected ]; then
    # The window shows first and connects then; on a busy machine that takes a moment.
    wait_until 10 '[ "$(program_connections)" = 1 ]' ||
        fail "the program's connection is not open on the server"
    wait_until 10 '[ "$(sign_ins)" = 1 ]' || fail "the program did not sign in once"

    # "全部" picked as the user does: the company combo box clicked where the layout puts it,
    # then the item in the list that drops down, an untitled window of the program's own.
    pick_item "$window" $((76 + 48)) $((29 + 10)) 'combo box#0' 全部 "$mode-company-list"
    listed() {
        [ "$(sql "select count(*) from mysql.general_log where user_host like 'kobrit%' and
                  argument like '%where r_user=''admin'' limit 0,100'")" = 1 ]
    }
    wait_until 10 listed || fail "picking 全部 did not list the records"
    shot "$mode-records"

    help=$(screen description "$MAIN_WINDOW_TITLE" 'label:使用说明') ||
        fail "the help text has no name of its own"
    [ "$help" = "$(escaped "   使用说明
1、双击是修改！
2、右键是删除！
3、数据库里面的账号表的信息不要乱改！否则无法使用！

重要说明：数据库的账号必须是：root 密码空 库名是：ceshi1！")" ] || fail "the help text reads \"$help\""
fi

close_program "$window"
if [ "$mode" = connected ]; then
    wait_until 5 '[ "$(program_connections)" = 0 ]' ||
        fail "the connection stayed open after the window closed"
fi
echo "PASS: $mode"
