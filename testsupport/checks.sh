# What the shell tests share: a check that counts its failures in `failures` and goes on, and a
# bounded wait. Sourced by the scripts' tests (scripts/tests/) and by testsupport/e2e/e2e.sh.

# check DESCRIPTION COMMAND...: the command must succeed; otherwise the description is printed
# as a failure and counted.
check() {
    local description=$1
    shift
    if ! "$@"; then
        echo "FAIL: $description" >&2
        failures=$((${failures:-0} + 1))
    fi
}

# refused COMMAND...: succeeds when the command fails; its output is dropped.
refused() { ! "$@" >/dev/null 2>&1; }

# wait_until SECONDS CONDITION: evaluates the shell condition until it holds, at most SECONDS.
# The condition sees the caller's variables, but not its positional parameters.
wait_until() {
    local deadline=$((${EPOCHREALTIME/./} + $1 * 1000000))
    while ! eval "$2"; do
        [ "${EPOCHREALTIME/./}" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}
