#!/usr/bin/env bash
# The real program ends promptly when its main window is closed, in each state a user can close
# it in, while both processors are busy. On a virtual display inside private namespaces whose
# 127.0.0.1:3306 is a provisioned server of our own, with the accessibility bus running as in
# the other runs of the program.
#
#   exit_test.sh PROGRAM SOURCE_DIR OUTPUT_DIR [RUNS]
#
# For each state, RUNS times (6), the program is started afresh, brought into the state as a
# user brings it, and its main window is asked once to close as a window manager's close box
# does (WM_DELETE_WINDOW, close_window.py). It must end within 2 s of the X server's delivery of
# that request, with exit code 0. The states:
#   no-server    nothing listens on 3306: "连接数据库失败！" was shown and closed
#   started      signed in, the company filter filled
#   editor       the editor opened by 添加数据
#   failed-save  the editor's 确定 refused by the server (the program's account may not insert):
#                "添加信息失败！" was shown and closed, the editor still open
#   combo-list   the company combo box's list dropped down
#   list-menu    全部 listed, the list's popup menu up over its first row
#   calendar     the start date box's calendar dropped down
# Two busy loops (sha256sum of /dev/zero) at the harness's own priority keep both processors
# busy throughout. A program still running 2 s after the request counts as hung: the backtraces
# of all its threads (gdb) go to OUTPUT_DIR/exit-hang-STATE-RUN.txt, it is given 10 s more, then
# killed, and the runs go on. At the end the script prints every time and, per state and over
# all, the count of runs, the median and the maximum (also in OUTPUT_DIR/exit-times.txt); it
# fails when any run was late or ended with another code. A screenshot of the first run of each
# state, just before the close, is left in OUTPUT_DIR.
#
# close_window.py returns only once the X server has delivered the request: a program that stays
# has had it. Needs what scripts/setup installs, root or user namespaces, and gdb for the
# backtraces of a program that hangs.
set -euo pipefail
program=$1 source=$2 output=$3 runs=${4:-6}

source "$source/testsupport/e2e/e2e.sh"
e2e_enter_namespaces "$@"
e2e_begin exit "$source" "$output"
e2e_start_display
e2e_start_accessibility
e2e_start_busy_loops 2

bound_ms=2000
main=
results=() # STATE RUN MILLISECONDS EXIT-CODE (MILLISECONDS "late" when the bound passed)

start_program() {
    e2e_start_program "$program"
    main=$(wait_for_window "$MAIN_WINDOW_TITLE") || fail "the main window did not open"
}
start_signed_in() {
    start_program
    wait_for_sign_in
}

# The states, each from a program started afresh.
enter_no-server() {
    start_program
    answer_message 连接数据库失败！ "exit-no-server-message"
}
enter_started() {
    start_signed_in
}
enter_editor() {
    start_signed_in
    click "$main" 744 39 # 添加数据
    wait_for_window 添加账号信息 >/dev/null || fail "添加数据 opened no editor"
}
enter_failed-save() {
    local editor
    start_signed_in
    click "$main" 744 39
    editor=$(wait_for_window 添加账号信息) || fail "添加数据 opened no editor"
    click "$editor" 229 332 # 确定
    answer_message 添加信息失败！ "exit-failed-save-message"
    xdotool search --name '^添加账号信息$' >/dev/null || fail "the editor closed after a failed save"
}
enter_combo-list() {
    start_signed_in
    click "$main" 124 39 # 科技公司
    wait_for_popup || fail "the company list did not drop down"
}
enter_list-menu() {
    start_signed_in
    # 全部, the first item of the company list, then a right press on the first row.
    click "$main" 124 39
    wait_for_popup || fail "the company list did not drop down"
    xdotool key Down
    sleep 0.3
    xdotool key Return
    wait_until 10 '[ -n "$(screen rows "$MAIN_WINDOW_TITLE" 2>/dev/null)" ]' ||
        fail "全部 listed no record"
    xdotool mousemove --window "$main" 250 93 click 3
    wait_for_popup || fail "the right press popped up no menu"
}
enter_calendar() {
    start_signed_in
    click "$main" 503 39 # the arrow of 开始日期
    wait_for_popup || fail "the start date's calendar did not drop down"
}

# close_once STATE RUN: asks the main window to close, once, and notes how long the program
# took to end after the X server had delivered the request, and its exit code. The end is
# looked for every 10 ms.
close_once() {
    local state=$1 run=$2 delivered deadline
    delivered=$(/usr/bin/python3 "$E2E_LIBRARY_DIR/close_window.py" "$main" --print-time) ||
        fail "the close was not sent"
    deadline=$((delivered + bound_ms * 1000))
    while program_running; do
        if [ "${EPOCHREALTIME/./}" -gt "$deadline" ]; then
            hung "$state" "$run"
            return
        fi
        sleep 0.01
    done
    local took=$(((${EPOCHREALTIME/./} - delivered) / 1000))
    reap
    results+=("$state $run $took $status")
}
# reap: the program's exit code in status.
reap() {
    status=0
    wait "$PROGRAM_PID" || status=$?
    PROGRAM_PID=
}
# hung STATE RUN: what every thread of the program is doing, then 10 s more before it is killed.
hung() {
    if command -v gdb >/dev/null; then
        gdb -p "$PROGRAM_PID" -batch -ex 'thread apply all bt' \
            >"$E2E_OUTPUT/exit-hang-$1-$2.txt" 2>&1 || true
    else
        echo "gdb is not installed: no backtraces" >"$E2E_OUTPUT/exit-hang-$1-$2.txt"
    fi
    import -window root "$E2E_OUTPUT/exit-hang-$1-$2.png" 2>/dev/null || true
    wait_until 10 '! program_running' || kill -KILL "$PROGRAM_PID"
    reap
    results+=("$1 $2 late $status")
}

# run_state STATE RUN: one run of the state.
run_state() {
    "enter_$1"
    [ "$2" != 1 ] || shot "exit-$1"
    close_once "$1" "$2"
}

for run in $(seq 1 "$runs"); do
    run_state no-server "$run"
done

e2e_start_server
sql "insert into ceshi1.r_info (r_user, r_type, r_type1, r_name, r_pass, r_trat, r_date, r_remar)
     values ('admin', '腾讯', '一区', 'exit', '', '', '2020-01-01', '')"
sql "revoke insert on ceshi1.r_info from 'kobrit'@'127.0.0.1'"
states=(started editor failed-save combo-list list-menu calendar)
for run in $(seq 1 "$runs"); do
    for state in "${states[@]}"; do
        run_state "$state" "$run"
    done
done

# summary NAME TIME...: the count of runs, the median and the maximum of their times; runs that
# were late are counted apart.
summary() {
    local name=$1 times sorted n median
    shift
    times=("$@")
    sorted=($(printf '%s\n' "${times[@]}" | grep -v late | sort -n))
    n=${#sorted[@]}
    if [ "$n" -eq 0 ]; then
        printf '%-12s %3d runs, all late\n' "$name" "$#"
        return
    fi
    median=${sorted[n / 2]}
    [ $((n % 2)) -eq 1 ] || median=$(((sorted[n / 2 - 1] + sorted[n / 2]) / 2))
    printf '%-12s %3d runs  median %5d ms  max %5d ms  (%d late)\n' "$name" "$#" "$median" \
        "${sorted[n - 1]}" $(($# - n))
}
report() {
    local state all=()
    for state in no-server "${states[@]}"; do
        echo "$state ms: $(printf '%s\n' "${results[@]}" | awk -v state="$state" '$1 == state { print $3 }' | tr '\n' ' ')"
    done
    for state in no-server "${states[@]}"; do
        summary "$state" $(printf '%s\n' "${results[@]}" | awk -v state="$state" '$1 == state { print $3 }')
    done
    summary all $(printf '%s\n' "${results[@]}" | awk '{ print $3 }')
}
report | tee "$E2E_OUTPUT/exit-times.txt"

late=$(printf '%s\n' "${results[@]}" | awk -v bound="$bound_ms" '$3 == "late" || $3 > bound')
[ -z "$late" ] || fail "runs that did not end within $bound_ms ms of the close (state, run, ms):
$late"
failed=$(printf '%s\n' "${results[@]}" | awk '$4 != 0')
[ -z "$failed" ] || fail "runs that ended with another code than 0 (state, run, ms, code):
$failed"
echo "PASS: $(printf '%s\n' "${results[@]}" | grep -c .) closes, each ended within $bound_ms ms with 0"
