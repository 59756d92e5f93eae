#!/usr/bin/env bash
# The clean-up of testsupport/e2e/e2e.sh: whichever way a harness ends, with what it started
# still running or already gone, everything it started stops, its scratch folder goes, and the
# harness keeps its exit status.
#
#   e2e_cleanup_test.sh SOURCE_DIR OUTPUT_DIR
set -uo pipefail
source=$1 output=$2
report=$(mktemp)
trap 'rm -f "$report"' EXIT

# harness ENDING: a harness that starts a display and a program and then ends as ENDING says. It
# runs without namespaces, so that whatever its clean-up leaves behind shows on this machine.
harness() {
    bash -c '
        set -euo pipefail
        source "$1/testsupport/e2e/e2e.sh"
        E2E_NAMESPACE=host
        e2e_begin cleanup-test "$1" "$2"
        e2e_start_display
        e2e_start_program sleep 300
        echo "$E2E_XVFB_PID $PROGRAM_PID $E2E_SCRATCH" >"$3"
        case $4 in
            everything-gone)
                kill "$PROGRAM_PID" "$E2E_XVFB_PID"
                wait "$PROGRAM_PID" "$E2E_XVFB_PID" || true
                exit 3 ;;
            everything-running) exit 0 ;;
            failed) fail "as the test asks" ;;
            terminated) kill -TERM $$; sleep 10 ;;
        esac
    ' harness "$source" "$output" "$report" "$1" >/dev/null 2>&1
}

failures=0
# ending:exit status the harness must end with
for case in everything-gone:3 everything-running:0 failed:1 terminated:143; do
    ending=${case%%:*} expected=${case#*:}
    : >"$report"
    harness "$ending"
    status=$?
    read -r xvfb program scratch <"$report" || true
    problems=()
    [ "$status" = "$expected" ] || problems+=("exit status $status, not $expected")
    [ -n "$scratch" ] || problems+=("the harness did not start")
    for pid in $xvfb $program; do
        if kill -0 "$pid" 2>/dev/null; then
            problems+=("process $pid still runs")
            kill "$pid"
        fi
    done
    [ -z "$scratch" ] || [ ! -e "$scratch" ] || problems+=("$scratch is still there")
    if [ ${#problems[@]} -gt 0 ]; then
        echo "FAIL: $ending: ${problems[*]}" >&2
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] && echo "PASS: the clean-up stops everything and keeps the exit status"
