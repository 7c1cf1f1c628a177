# The common ground of the end-to-end tests, sourced by each tests/e2e/*.sh (not a test of its
# own): one scratch directory $WORK, removed at the end with every background process the test
# listed in BACKGROUND_PIDS; a recording systemctl first on PATH, so that nothing reaches the
# machine's service manager or power switch; the service copied into a folder whose name holds a
# blank (its ini and log sit beside it) with a registry and a unit directory of its own; and the
# helpers that run the rehearsal and read its output.
set -euo pipefail

: "${VESPERA_BUILD_DIR:?}" "${VESPERA_SOURCE_DIR:?}"

WORK=$(mktemp -d /tmp/vespera-e2e-XXXXXX)
chmod 755 "$WORK"
BACKGROUND_PIDS=()
cleanup() {
    local pid
    for pid in "${BACKGROUND_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# Every systemctl call is recorded, one line of arguments each, and succeeds.
SYSTEMCTL_CALLS="$WORK/systemctl.calls"
mkdir -p "$WORK/bin"
cat > "$WORK/bin/systemctl" <<STANDIN
#!/bin/sh
echo "\$*" >> '$SYSTEMCTL_CALLS'
exit 0
STANDIN
chmod 755 "$WORK/bin/systemctl"
export PATH="$WORK/bin:$PATH"
unset NOTIFY_SOCKET

# The message, then what the program under test wrote to $WORK/out and $WORK/err, if anything.
fail() {
    local stream
    echo "FAIL: $*" >&2
    for stream in out err; do
        [ -s "$WORK/$stream" ] || continue
        echo "--- $stream" >&2
        cat "$WORK/$stream" >&2
    done
    exit 1
}

# The test cannot run here: says why and ends with the code that ctest counts as a skip (the
# tests' SKIP_RETURN_CODE), not as a pass.
SKIP_CODE=77
skip() {
    echo "SKIP: $*"
    exit "$SKIP_CODE"
}

# ---- The service ----
APP_DIR="$WORK/app dir"
APP="$APP_DIR/vespera"
export VESPERA_REGISTRY_DIR="$WORK/registry"
export VESPERA_UNIT_DIR="$WORK/units"
mkdir -p "$APP_DIR" "$VESPERA_REGISTRY_DIR" "$VESPERA_UNIT_DIR"
chmod 755 "$APP_DIR"
cp "$VESPERA_BUILD_DIR/vespera" "$APP"

APPID="{34FD6A3F-5954-4317-A8BE-3D457B01D011}"
APPID_KEY="$VESPERA_REGISTRY_DIR/HKEY_CLASSES_ROOT/AppID/$APPID"
EXE_KEY="$VESPERA_REGISTRY_DIR/HKEY_CLASSES_ROOT/AppID/Vespera.EXE"
SERVICE_KEY="$VESPERA_REGISTRY_DIR/HKEY_LOCAL_MACHINE/SYSTEM/CurrentControlSet/Services/Vespera"
UNIT="$VESPERA_UNIT_DIR/vespera.service"

require_root() {
    if [ "$(id -u)" -ne 0 ]; then
        skip "this test needs root (the service manager and the registry directories)"
    fi
}

# A value's data bytes, with its NUL shown as \0.
value_of() { [ -f "$1" ] && od -An -c "$1" | tr -d ' \n'; }

# Settings that keep the scheduler far from its shutdown window during the test, and a log.
write_settings() {
    printf '%s\n' '[Settings]' Logging=2 ShutdownDay=31 ShutdownTime=300 ShutdownTrigger=1 \
        > "$APP_DIR/vespera.ini"
}

# Waits up to $2 seconds for the file $1 to hold the text $3.
wait_for_text() {
    local file=$1 seconds=$2 text=$3 i
    for ((i = 0; i < seconds * 10; i++)); do
        if [ -f "$file" ] && grep -qF -- "$text" "$file"; then return 0; fi
        sleep 0.1
    done
    return 1
}

# start_notify_listener LIMIT IDLE: a notify socket of the test's own at $SOCKET, whose datagrams
# are appended to $DATAGRAMS, each on its own record ended by a line "--". The listener stops
# after IDLE seconds without a datagram, or after LIMIT seconds; its pid is $NOTIFY_LISTENER.
start_notify_listener() {
    local limit=$1 idle=$2 i
    command -v python3 > /dev/null || fail "python3 is missing"
    SOCKET="$WORK/notify"
    DATAGRAMS="$WORK/datagrams"
    timeout "$limit" python3 - "$SOCKET" "$DATAGRAMS" "$idle" <<'PY' &
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1])
s.settimeout(float(sys.argv[3]))
with open(sys.argv[2], "ab", buffering=0) as out:
    while True:
        try:
            data = s.recv(4096)
        except socket.timeout:
            break
        out.write(data + b"\n--\n")
PY
    NOTIFY_LISTENER=$!
    BACKGROUND_PIDS+=("$NOTIFY_LISTENER")
    for ((i = 0; i < 100; i++)); do [ -S "$SOCKET" ] && break; sleep 0.1; done
    [ -S "$SOCKET" ] || fail "the test's notify socket did not appear"
}

expect_no_power_call() {
    [ ! -e "$SYSTEMCTL_CALLS" ] || fail "systemctl was called: $(cat "$SYSTEMCTL_CALLS")"
}

# ---- The rehearsal ----
REHEARSE="$VESPERA_BUILD_DIR/vespera-rehearse"

# rehearse ARGS...: runs the rehearsal, its log in $WORK/out, its notes in $WORK/err.
# A test may put a command in front of it in rehearse_prefix.
rehearse_prefix=()
rehearse() {
    [ -x "$REHEARSE" ] || fail "no $REHEARSE"
    timeout 60 "${rehearse_prefix[@]}" "$REHEARSE" "$@" > "$WORK/out" 2> "$WORK/err" \
        || fail "exit status $? for: $*"
}

# write_evening FILE [LINE...]: the trigger-2 evening, its window at 23:00 and working hours from
# 23:10, a probe at every step and 127.0.0.1 its one client; further settings lines follow.
write_evening() {
    local file=$1
    shift
    printf '%s\n' '[Settings]' ShutdownTrigger=2 ShutdownTime=2300 ShudownRange=3 StartTime=2310 \
        CheckCycle=1 WaitTime=2 SocketTimeout=1000 HostName00=127.0.0.1 "$@" > "$file"
}

# The HHMM of the first log line holding TEXT, or nothing.
time_of() {
    grep -F -- "$1" "$WORK/out" | head -n 1 | awk '{ split($2, t, ":"); print t[1] t[2] }'
}

# The number of log lines holding TEXT.
count_of() { grep -c -F -- "$1" "$WORK/out" || true; }

expect_between() {  # NAME HHMM FROM TO: FROM <= HHMM <= TO, on one day's clock
    [ -n "$2" ] || fail "$1: no such line"
    [ "$((10#$2))" -ge "$((10#$3))" ] && [ "$((10#$2))" -le "$((10#$4))" ] \
        || fail "$1 at $2, not between $3 and $4"
}

expect_clean_end() {
    [ "$(tail -n 2 "$WORK/out" | grep -c -E 'Message Loop --- End|Vespera --- Terminate')" -eq 2 ] \
        || fail "the run did not end through its tear-down"
}
