# Helpers for a test script that runs inside the container (sourced from /inside.bash).
set -euo pipefail

fail() {
    echo "FAIL: $*"
    exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
wait_until() {
    local seconds=$1 i
    shift
    for ((i = 0; i < seconds * 10; i++)); do
        if "$@" > /dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    return 1
}

# A property of a unit, e.g. unit_property vespera StatusText.
unit_property() { systemctl show -P "$2" "$1"; }
