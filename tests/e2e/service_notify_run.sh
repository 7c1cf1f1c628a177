#!/usr/bin/env bash
# Started as systemd starts it (NOTIFY_SOCKET set, here a socket of the test's own): READY=1 with
# the schedule description as STATUS=; SIGTERM brings STOPPING=1, the handler's log line, the
# tear-down lines and exit code 0.
source "$(dirname "$0")/lib/e2e.bash"
require_root
command -v python3 > /dev/null || fail "python3 is missing"
write_settings

"$APP" -Service > /dev/null 2>&1 || fail "-Service ended with $?"

start_notify_listener 60 30

NOTIFY_SOCKET="$SOCKET" "$APP" > "$WORK/out" 2> "$WORK/err" &
service=$!
BACKGROUND_PIDS+=($service)
# A watchdog, so that the test ends by itself whatever the service does.
( sleep 60; kill -KILL "$service" ) > /dev/null 2>&1 &
BACKGROUND_PIDS+=($!)
wait_for_text "$DATAGRAMS" 20 "READY=1" \
    || fail "no READY=1; datagrams: $(cat "$DATAGRAMS" 2>/dev/null); err: $(cat "$WORK/err")"

# The description as STATUS=, the same text that the service's Description value holds.
description=$(tr -d '\0' < "$SERVICE_KEY/Description")
[ -n "$description" ] || fail "no Description value"
grep -qxF "STATUS=$description" "$DATAGRAMS" \
    || fail "no STATUS=$description; datagrams: $(cat "$DATAGRAMS")"
[ ! -s "$WORK/out" ] || fail "a service run wrote to standard output: $(cat "$WORK/out")"

kill -TERM "$service"
set +e
wait "$service"
code=$?
set -e
[ "$code" -eq 0 ] || fail "exit code $code after SIGTERM, expected 0; err: $(cat "$WORK/err")"
grep -qx "STOPPING=1" "$DATAGRAMS" || fail "no STOPPING=1; datagrams: $(cat "$DATAGRAMS")"
ready=$(grep -n '^READY=1$' "$DATAGRAMS" | head -n 1 | cut -d: -f1)
stopping=$(grep -n '^STOPPING=1$' "$DATAGRAMS" | head -n 1 | cut -d: -f1)
[ "$ready" -lt "$stopping" ] || fail "STOPPING=1 came before READY=1"

LOG="$APP_DIR/vespera.log"
handler=$(grep -n 'Handler action --- SERVICE_CONTROL_STOP' "$LOG" | cut -d: -f1)
loop_end=$(grep -n 'Message Loop --- End' "$LOG" | cut -d: -f1)
terminate=$(grep -n 'Vespera --- Terminate' "$LOG" | cut -d: -f1)
[ -n "$handler" ] || fail "no handler line in the log: $(cat "$LOG")"
[ -n "$loop_end" ] && [ -n "$terminate" ] || fail "no tear-down lines in the log: $(cat "$LOG")"
[ "$handler" -lt "$loop_end" ] && [ "$loop_end" -lt "$terminate" ] \
    || fail "log lines out of order: $(cat "$LOG")"
grep -q 'control.cpp' <<< "$(sed -n "${handler}p" "$LOG")" \
    || fail "handler line without its source: $(sed -n "${handler}p" "$LOG")"
echo "PASS"
