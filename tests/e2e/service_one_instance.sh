#!/usr/bin/env bash
# One scheduler per executable: while a direct run holds the executable's lock, a second start,
# direct or as systemd starts a service, says why, ends with ERROR_SERVICE_ALREADY_RUNNING (1056,
# exit status 32), writes no log line, reports no READY=1 and calls no systemctl; so does one
# from a new file put in place of the executable (as an upgrade does). Once the first has ended,
# a new start runs.
source "$(dirname "$0")/lib/e2e.bash"
require_root
write_settings
LOG="$APP_DIR/vespera.log"

command -v python3 > /dev/null || fail "python3 is missing"
"$APP" -Service > /dev/null 2>&1 || fail "-Service ended with $?"
calls_before=$(cat "$SYSTEMCTL_CALLS")
timeout 60 "$APP" > "$WORK/first.out" 2> "$WORK/first.err" &
first=$!
BACKGROUND_PIDS+=($first)
wait_for_text "$WORK/first.out" 15 "Service started" \
    || fail "the first run did not start: $(cat "$WORK/first.err")"
wait_for_text "$LOG" 15 "Message Loop --- Start" || fail "the first run wrote no log"
before=$(cat "$LOG")

for attempt in same-file replaced-file; do
    if [ "$attempt" = replaced-file ]; then
        cp "$APP" "$APP.new"
        mv -f "$APP.new" "$APP"
    fi
    set +e
    timeout 20 "$APP" > "$WORK/second.out" 2> "$WORK/second.err"
    code=$?
    set -e
    [ "$code" -eq 32 ] \
        || fail "$attempt: the second run ended with $code; out: $(cat "$WORK/second.out")"
    grep -qF "Another instance of this executable is running" "$WORK/second.out" \
        || fail "the second run did not say why: $(cat "$WORK/second.out")"
    ! grep -qF "Service started" "$WORK/second.out" || fail "the second run started"
done

start_notify_listener 30 2
listener=$NOTIFY_LISTENER
set +e
NOTIFY_SOCKET="$SOCKET" timeout 20 "$APP" > "$WORK/service.out" 2> "$WORK/service.err"
code=$?
set -e
[ "$code" -eq 32 ] \
    || fail "the second run as a service ended with $code; err: $(cat "$WORK/service.err")"
wait "$listener" 2>/dev/null || true
! grep -qx "READY=1" "$DATAGRAMS" 2>/dev/null || fail "the second run reported READY=1"

[ "$(cat "$LOG")" = "$before" ] || fail "the second run changed the log"
[ "$(grep -c 'Vespera --- Start' "$LOG")" -eq 1 ] || fail "more than one start in the log"
[ "$(cat "$SYSTEMCTL_CALLS")" = "$calls_before" ] \
    || fail "systemctl was called: $(cat "$SYSTEMCTL_CALLS")"
kill -0 "$first" 2>/dev/null || fail "the first run ended"

kill "$first"
wait "$first" 2>/dev/null || true
timeout 60 "$APP" > "$WORK/third.out" 2> "$WORK/third.err" &
BACKGROUND_PIDS+=($!)
wait_for_text "$WORK/third.out" 15 "Service started" \
    || fail "no run after the first ended: $(cat "$WORK/third.out")"
echo "PASS"
