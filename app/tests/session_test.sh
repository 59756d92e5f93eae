#!/usr/bin/env bash
# A whole working session with the real program, as a user has it: on a virtual display inside
# private namespaces whose 127.0.0.1:3306 is a provisioned server of our own, driven through the
# pointer and the keyboard at the places the windows' layouts give, with what the windows show
# read through the accessibility tree.
#
#   session_test.sh PROGRAM SOURCE_DIR OUTPUT_DIR SAMPLE_RECORDS LISTED_ROWS [PICTURES_DIR]
#
# The administrator has the sample records, and another user a record of his own. The session
# starts signed in; adds two records through the editor, one of them with Chinese text, single
# quotes, backslashes and a registration info of three lines; lists them by 全部, by company,
# by server and by a date range; edits one; deletes the other from the list's popup menu;
# empties the sign-in table; and closes the window. Then the database must hold exactly the
# edited record besides the ones it had, its password and registration info enciphered, and no
# sign-in row. LISTED_ROWS turns rows of r_info into what the list shows for them.
#
# Screenshots of each step are left in OUTPUT_DIR. With PICTURES_DIR, the run has a window
# manager, and the main window with records listed and the editor in both modes are also saved
# there, each window alone in its frame.
set -euo pipefail
program=$1 source=$2 output=$3 sample_records=$4 listed_rows=$5 pictures=${6:-}

source "$source/testsupport/e2e/e2e.sh"
e2e_enter_namespaces "$@"
e2e_begin session "$source" "$output"

# What the user types. The first record's company is picked from the editor's list.
first_company='腾讯'
first_server="华南\\'区"
first_account="O'Brien\\昞"
first_password="密'码\\12"
first_reg_info=$'邮箱：o\'brien@例子.cn\n路径：C:\\数据\\账号\n第三行'
first_date=2018-08-08
first_remark="备注'\\"
edited_password="新'密码\\2"
remark_added='（已改）'
second_company='京东' second_server='华北' second_account='jd_user' second_password='abc123'
second_reg_info='普通注册信息'
e2e_start_display "$first_server" "$first_account" "$first_password" "$first_reg_info" \
    "$first_remark" "$edited_password" "$remark_added" "$second_company" "$second_server" \
    "$second_account" "$second_password" "$second_reg_info"
[ -z "$pictures" ] || e2e_start_window_manager
e2e_start_accessibility
e2e_start_server
"$sample_records" | mariadb_admin "$SOCKET" --default-character-set=gbk ceshi1
sql "insert into ceshi1.r_info(r_user,r_type,r_type1,r_name,r_pass,r_trat,r_date,r_remar)
     values('guest','搜狐','一区','guest1','','','2018-08-08','他人的记录')"

before=$(table_contents)

# listed CONDITION: the rows the list must show for the administrator's records that meet the
# condition, in the order the server gives them.
listed() {
    listed_records "$1" | "$listed_rows"
}
# A text as an SQL string literal.
literal() {
    local text=${1//\\/\\\\}
    printf "'%s'" "${text//\'/\\\'}"
}
# The list shows the lines of a multi-line box as they are stored: joined by CR LF.
stored_lines() {
    printf '%s' "${1//$'\n'/$'\r\n'}"
}
main_rows() {
    screen rows "$MAIN_WINDOW_TITLE" 2>/dev/null
}
# expect_rows EXPECTED WHAT: waits until the list shows exactly the rows EXPECTED.
expect_rows() {
    local expected=$1 shown
    wait_until 15 'shown=$(main_rows); [ "$shown" = "$expected" ]' ||
        fail "$2: the list shows
$shown
instead of
$expected"
}
expect_items() {
    local caption=$1 control=$2 expected=$3 shown
    wait_until 10 'shown=$(screen items "$caption" "$control" 2>/dev/null)
                   [ "$shown" = "$expected" ]' ||
        fail "$control of $caption lists $(echo $shown), not $(echo $expected)"
}
# row_index ID: where the record's row stands in the list, counted from 0.
row_index() {
    main_rows | awk -F '\t' -v id="$1" '$9 == id { print NR - 1; exit }'
}
# save_picture WINDOW NAME: the window alone in its frame, for people to look at.
save_picture() {
    if [ -n "$pictures" ]; then
        sleep 0.5
        import -frame -window "$1" "$pictures/$2.png"
    fi
}

e2e_start_program "$program"
main=$(wait_for_window "$MAIN_WINDOW_TITLE") || fail "the main window did not open"

# Start-up: signed in once, the administrator's companies offered, nothing listed.
wait_for_sign_in
[ "$(sign_ins)" = 1 ] || fail "$(sign_ins) sign-in rows after the start"
expect_items "$MAIN_WINDOW_TITLE" 'combo box#0' $'全部\n腾讯\n网易'
[ -z "$(main_rows)" ] || fail "the list has rows before a filter was used"

# The first record: the company picked from the editor's list, which then offers its servers.
click "$main" 744 39 # 添加数据
editor=$(wait_for_window 添加账号信息) || fail "添加数据 opened no editor"
expect_items 添加账号信息 'combo box#0' $'腾讯\n网易'
pick_item "$editor" 162 20 'combo box#0' "$first_company"
wait_until 10 '[ "$(screen text 添加账号信息 "combo box#0")" = "$first_company" ]' ||
    fail "the editor's company box does not show the company picked"
expect_items 添加账号信息 'combo box#1' $'一区\n二区'
enter_text "$editor" 122 50 'combo box#1' "$first_server"
enter_text "$editor" 350 20 'text:账号：' "$first_account"
enter_text "$editor" 350 50 'text:密码：' "$first_password"
enter_text "$editor" 257 142 'text:注册信息：' "$first_reg_info"
enter_text "$editor" 257 266 'text:备注：' "$first_remark"
enter_date "$editor" 90 332 'spin button:注册时间：' "$first_date"
shot session-first-record-typed
save_picture "$editor" editor-add
click "$editor" 229 332 # 确定
answer_message 添加信息成功！ session-first-record-saved
wait_until_gone 添加账号信息 || fail "the editor stayed open after the first record was added"
first_id=$(sql "select max(r_id) from ceshi1.r_info")
# With no company picked yet, the refresh after a save leaves the list as it was.
[ -z "$(main_rows)" ] || fail "the list was filled after the first save"

# The second record: a company and a server that are new, typed; today's date left as it is.
today=$(date +%F)
click "$main" 744 39
editor=$(wait_for_window 添加账号信息) || fail "添加数据 opened no editor the second time"
enter_text "$editor" 122 20 'combo box#0' "$second_company"
enter_text "$editor" 122 50 'combo box#1' "$second_server"
enter_text "$editor" 350 20 'text:账号：' "$second_account"
enter_text "$editor" 350 50 'text:密码：' "$second_password"
enter_text "$editor" 257 142 'text:注册信息：' "$second_reg_info"
click "$editor" 229 332
answer_message 添加信息成功！ session-second-record-saved
wait_until_gone 添加账号信息 || fail "the editor stayed open after the second record was added"
second_id=$(sql "select max(r_id) from ceshi1.r_info")
[ "$second_id" -gt "$first_id" ] || fail "the second record was not added"

# 全部: every record of the administrator, deciphered, and the two new ones as typed.
pick_item "$main" 124 39 'combo box#0' 全部
expect_rows "$(listed '')" "全部"
shown=$(main_rows)
grep -qxF "$(row 5 "$first_company" "$first_server" "$first_account" "$first_password" \
    "$(stored_lines "$first_reg_info")" "$first_date" "$first_remark" "$first_id")" \
    <<<"$shown" || fail "the first record is not listed as it was typed"
grep -qxF "$(row 6 "$second_company" "$second_server" "$second_account" "$second_password" \
    "$second_reg_info" "$today" '' "$second_id")" <<<"$shown" ||
    fail "the second record is not listed as it was typed"
shot session-all

# By company: its records, and its servers offered after the empty item.
company_servers=$(printf '\n一区\n二区\n%s' "$(escaped "$first_server")")
pick_item "$main" 124 39 'combo box#0' "$first_company"
expect_rows "$(listed "and r_type='$first_company'")" "the company $first_company"
expect_items "$MAIN_WINDOW_TITLE" 'combo box#1' "$company_servers"

# By server.
pick_item "$main" 278 39 'combo box#1' "$first_server"
expect_rows "$(listed "and r_type='$first_company' and r_type1=$(literal "$first_server")")" \
    "the server $first_server"
shot session-server

# By date range: the start date alone lists nothing anew; the end date lists the range.
server_rows=$(main_rows)
enter_date "$main" 417 39 'spin button:开始日期：' 2016-01-01
# A reload would have run within the change the box now shows.
[ "$(main_rows)" = "$server_rows" ] || fail "a change of the start date alone reloaded the list"
enter_date "$main" 603 39 'spin button:结束日期：' 2019-12-31
expect_rows "$(listed "and r_date between '2016-01-01' and '2019-12-31'")" "the date range"
shot session-date-range

# The first record edited: a double click on its row opens it, as the list shows it.
read -r x y <<<"$(screen cell-centre "$MAIN_WINDOW_TITLE" "$(row_index "$first_id")" 3)"
xdotool mousemove "$x" "$y" click --repeat 2 --delay 80 1
editor=$(wait_for_window 修改账号信息) || fail "a double click on the row opened no editor"
controls=('combo box#0' 'combo box#1' 'text:账号：' 'text:密码：' 'text:注册信息：' 'text:备注：'
    'spin button:注册时间：')
values=("$first_company" "$first_server" "$first_account" "$first_password" "$first_reg_info"
    "$first_remark" "$first_date")
for i in "${!controls[@]}"; do
    shown=$(screen text 修改账号信息 "${controls[i]}")
    [ "$shown" = "$(escaped "${values[i]}")" ] ||
        fail "the editor shows ${controls[i]} as \"$shown\", not \"${values[i]}\""
done
shot session-edit-opened
save_picture "$editor" editor-edit
enter_text "$editor" 350 50 'text:密码：' "$edited_password"
click "$editor" 257 266
xdotool key ctrl+End
type_text "$remark_added"
wait_until 5 '[ "$(screen text 修改账号信息 "text:备注：")" = "$(escaped "$first_remark$remark_added")" ]' ||
    fail "the remark was not typed"
click "$editor" 229 332
answer_message 修改信息成功！ session-edit-saved
wait_until_gone 修改账号信息 || fail "the editor stayed open after the edit"
# The refresh lists the company still picked, with no server picked.
expect_rows "$(listed "and r_type='$first_company'")" "the refresh after the edit"
expect_items "$MAIN_WINDOW_TITLE" 'combo box#1' "$company_servers"

pick_item "$main" 124 39 'combo box#0' 全部
expect_rows "$(listed '')" "全部 after the edit"
save_picture "$main" main-window

# The second record deleted: a right press on its row, then the one item of the menu.
read -r x y <<<"$(screen cell-centre "$MAIN_WINDOW_TITLE" "$(row_index "$second_id")" 3)"
click_at "$x" "$y" 3
wait_for_popup || fail "the right press popped up no menu"
shot session-menu
click_at $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
answer_message 删除信息成功！ session-deleted
expect_rows "$(listed '')" "全部 after the deletion"
[ -z "$(row_index "$second_id")" ] || fail "the deleted record is still listed"

# The sign-in table emptied from the second page.
read -r x y <<<"$(screen centre "$MAIN_WINDOW_TITLE" 'page tab:系统设置')"
click_at "$x" "$y"
wait_until 5 'screen centre "$MAIN_WINDOW_TITLE" "push button:清空登录信息" >/dev/null 2>&1' ||
    fail "the page 系统设置 did not open"
click "$main" $((152 + 64)) $((32 + 12)) # 清空登录信息
answer_message 清空登录信息成功！ session-sign-ins-emptied
[ "$(sign_ins)" = 0 ] || fail "login_record still has $(sign_ins) rows"

close_program "$main"
wait_until 5 '[ "$(program_connections)" = 0 ]' || fail "the connection stayed open"

# The database: the first record as edited, enciphered; the second gone; nothing else changed.
after=$(table_contents)
untouched() {
    grep -v -e "^$first_id"$'\t' -e "^$second_id"$'\t'
}
[ "$(untouched <<<"$before")" = "$(untouched <<<"$after")" ] ||
    fail "records the session did not touch, or the users table, changed:
$(diff <(echo "$before") <(echo "$after"))"
[ "$(sql "select count(*) from ceshi1.r_info where r_id=$second_id")" = 0 ] ||
    fail "the deleted record is still stored"
[ "$(sql "select r_user from ceshi1.r_info where r_id=$first_id")" = admin ] ||
    fail "the edited record changed its owner"
stored=$(listed "and r_id=$first_id")
expected=$(row 1 "$first_company" "$first_server" "$first_account" "$edited_password" \
    "$(stored_lines "$first_reg_info")" "$first_date" "$first_remark$remark_added" "$first_id")
[ "$stored" = "$expected" ] || fail "the edited record is stored as
$stored
not
$expected"
# An enciphered field: uppercase hexadecimal, 2 * (its GBK length + 10) characters.
for field in "r_pass:$edited_password" "r_trat:$(stored_lines "$first_reg_info")"; do
    column=${field%%:*} plain=${field#*:}
    length=$(printf '%s' "$plain" | iconv -f UTF-8 -t GBK | wc -c)
    value=$(sql "select $column from ceshi1.r_info where r_id=$first_id")
    [[ $value =~ ^[0-9A-F]+$ ]] && [ ${#value} -eq $((2 * length + 20)) ] ||
        fail "$column is stored as $value, for a plain text of $length bytes"
done
[ "$(sign_ins)" = 0 ] || fail "a sign-in row appeared after the table was emptied"
echo "PASS: a whole session"
