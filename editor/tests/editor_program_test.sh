#!/usr/bin/env bash
# The account editor in the real program, driven as a user drives it: on a virtual display,
# inside private namespaces whose 127.0.0.1:3306 is a provisioned server of our own.
#
#   editor_program_test.sh PROGRAM SOURCE_DIR OUTPUT_DIR
#
# Adds a record with Chinese text typed through the keyboard, lists it, changes it through a
# double click in the list, and closes the main window while the editor is open. Screenshots
# of each step are left in OUTPUT_DIR.
set -euo pipefail
program=$1 source=$2 output=$3

source "$source/testsupport/e2e/e2e.sh"
e2e_enter_namespaces "$@"
e2e_begin editor "$source" "$output"

# What the user types. Every character gets a key of its own before the program starts, so that
# typing it changes no key binding under the program's feet.
company='腾讯科技' server='华东一区' account='测试账号' password="密码'123"
reg_info=$'第一行：注册邮箱\n第二行：手机号' remark='备注文字' remark_added='（已修改）'
e2e_start_display "$company" "$server" "$account" "$password" "$reg_info" "$remark" \
    "$remark_added"
e2e_start_accessibility
e2e_start_server
# A record's column, as UTF-8.
stored() {
    sql "select $1 from ceshi1.r_info order by r_id desc limit 1"
}

e2e_start_program "$program"
main=$(wait_for_window "$MAIN_WINDOW_TITLE") || fail "the main window did not open"
wait_for_sign_in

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
answer_message 添加信息成功！ editor-add-saved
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
wait_until 10 '[ "$(screen rows "$MAIN_WINDOW_TITLE" | wc -l)" = 1 ]' ||
    fail "全部 did not list the record"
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
answer_message 修改信息成功！ editor-edit-saved
wait_until_gone '修改账号信息' || fail "the editor stayed open after the record was changed"
[ "$(stored r_remar)" = "$remark$remark_added" ] || fail "the remark was stored as '$(stored r_remar)'"
[ "$(sql 'select count(*) from ceshi1.r_info')" = 1 ] ||
    fail "the edit added a record"

# Closing the main window with the editor open ends the program.
click "$main" 744 39
wait_for_window '添加账号信息' >/dev/null || fail "添加数据 opened no editor"
sleep 0.5
close_program "$main"
echo "PASS: the editor added and changed a record"
