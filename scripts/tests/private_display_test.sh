#!/usr/bin/env bash
# A virtual display as scripts/lib/display.sh starts it (scripts/run's, scripts/bench's, and
# through testsupport/e2e/e2e.sh those of the runs of the real program, the package checks and
# scripts/screenshots) lets in the user's own clients, the program among them, and refuses
# every other: another OS user's (nobody), and the user's own without the cookie. The cookie is
# the user's alone (0600 in a 0700 folder) and goes with the display, also when the script that
# started it was killed. scripts/tests/run_test.sh checks scripts/run's display the same way.
#
#   private_display_test.sh SOURCE_DIR PROGRAM
#
# Runs in network, mount and process namespaces of its own (root, or user namespaces), so that
# the X servers' socket folder is its own. Needs what scripts/setup installs. As another OS user
# it switches to nobody, which needs root; without root that part is left out and said so.
set -uo pipefail
source=$(realpath "$1") program=$(realpath "$2")

if [ -z "${DISPLAY_TEST_NAMESPACE:-}" ]; then
    flags=(--net --mount --pid --fork --kill-child --mount-proc)
    [ "$(id -u)" -eq 0 ] || flags=(--map-root-user "${flags[@]}")
    exec timeout 120 unshare "${flags[@]}" env DISPLAY_TEST_NAMESPACE=1 bash "$0" "$@"
fi

source "$source/scripts/lib/display.sh"
source "$source/testsupport/checks.sh"
ip link set lo up
mkdir -p /tmp/.X11-unix
mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
export LC_ALL=C.UTF-8
unset DISPLAY XAUTHORITY WAYLAND_DISPLAY QT_QPA_PLATFORM
scratch=$(mktemp -d "${TMPDIR:-/tmp}/private-display-test.XXXXXX")
export TMPDIR=$scratch
cleanup() {
    private_display_stop
    rm -rf "$scratch"
}
trap cleanup EXIT

failures=0

other_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
if ! "${other_user[@]}" true 2>/dev/null; then
    echo "NOTE: no other OS user to switch to (not root): only clients without the cookie are tried"
    other_user=()
fi
without_cookie=(env -u XAUTHORITY HOME=/nonexistent TMPDIR=/tmp)

# Each client as a user starts it; "refused" only when the X server said so.
clients=(xdpyinfo "xdotool getmouselocation" "import -window root png:-"
    "/usr/bin/python3 -c 'from Xlib import display; display.Display()'")
# meets [COMMAND...]: what each client run through COMMAND meets on the display, one line each.
meets() {
    local client
    for client in "${clients[@]}"; do
        if "$@" bash -c "$client" >/dev/null 2>"$scratch/error"; then
            echo connects
        elif grep -q 'Authorization required' "$scratch/error"; then
            echo refused
        else
            echo "failed: $(head -n 1 "$scratch/error")"
        fi
    done
}
expect_meets() { # expect_meets WHO OUTCOME [COMMAND...]
    local who=$1 outcome=$2 met
    shift 2
    met=$(meets "$@")
    check "$who: $(echo $met), not ${#clients[@]} times $outcome" \
        [ "$met" = "$(printf "$outcome%.0s\n" "${clients[@]}")" ]
}

# The display as scripts/run and the runs of the real program start it.
private_display_start -noreset -screen 0 1280x800x24 || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
folder=$(dirname "$XAUTHORITY")
check "the cookie file is $(stat -c '%a %U' "$XAUTHORITY"), not 600 $(id -un)" \
    [ "$(stat -c '%a %u' "$XAUTHORITY")" = "600 $(id -u)" ]
check "the cookie's folder is $(stat -c '%a %U' "$folder"), not 700 $(id -un)" \
    [ "$(stat -c '%a %u' "$folder")" = "700 $(id -u)" ]
expect_meets "the user's clients" connects
[ ${#other_user[@]} -eq 0 ] || expect_meets "another user's clients" refused \
    "${other_user[@]}" "${without_cookie[@]}"
expect_meets "the user's clients without the cookie" refused "${without_cookie[@]}"
[ ${#other_user[@]} -eq 0 ] || expect_meets "another user's clients, with the cookie's path" \
    refused "${other_user[@]}" env HOME=/nonexistent TMPDIR=/tmp

# The program itself: with no server it shows its window and says it cannot connect.
"$program" >/dev/null 2>&1 &
program_pid=$!
check "the program's window did not open on the display" wait_until 20 \
    'xdotool search --name "^Brelmo-账号管理系统1.0版本\$" >/dev/null 2>&1'
kill "$program_pid" 2>/dev/null
wait "$program_pid" 2>/dev/null

xvfb=$PRIVATE_DISPLAY_PID
private_display_stop
check "the X server outlived its stop" wait_until 5 '! kill -0 "$xvfb" 2>/dev/null'
check "the cookie outlived the display" [ ! -e "$folder" ]

# The script that started the display killed outright: the cookie stays while the display does
# (its clients still need it), and goes with it.
bash -c 'source "$1/scripts/lib/display.sh"
    private_display_start -noreset -screen 0 640x480x24 || exit 1
    echo "$PRIVATE_DISPLAY_PID $XAUTHORITY" >"$2"
    sleep 300' starter "$source" "$scratch/started" &
starter=$!
wait_until 15 '[ -s "$scratch/started" ]' || { echo "FAIL: the starter's display did not start" >&2; exit 1; }
read -r xvfb cookie <"$scratch/started"
kill -KILL "$starter"
wait "$starter" 2>/dev/null
sleep 1
check "the cookie went while its display still ran" [ -e "$cookie" ]
kill "$xvfb"
check "the cookie outlived the display of a killed script" \
    wait_until 5 '[ ! -e "$(dirname "$cookie")" ]'

# The runs of the real program's display, through their library.
(
    failures=0
    source "$source/testsupport/e2e/e2e.sh"
    E2E_NAMESPACE=host
    e2e_begin display-test "$source" "$scratch/e2e"
    e2e_start_display
    expect_meets "the user's clients on the runs' display" connects
    [ ${#other_user[@]} -eq 0 ] || expect_meets "another user's clients on the runs' display" \
        refused "${other_user[@]}" "${without_cookie[@]}"
    exit "$failures"
) >/dev/null 2>"$scratch/e2e.err"
e2e_failures=$?
cat "$scratch/e2e.err" >&2
failures=$((failures + e2e_failures))

[ "$failures" -eq 0 ] && echo "PASS: only the user's own clients reach the display"
