#!/usr/bin/env bash
# One scheduler per executable: while a direct run holds the executable's lock, a second start
# says why, ends with ERROR_SERVICE_ALREADY_RUNNING (1056, exit status 32), and writes no log
# line and calls no systemctl. Once the first has ended, a new start runs.
source "$(dirname "$0")/lib/service_env.bash"
require_root
write_settings
LOG="$APP_DIR/vespera.log"

"$APP" -RegServer > /dev/null 2>&1 || fail "-RegServer ended with $?"
timeout 60 "$APP" > "$WORK/first.out" 2> "$WORK/first.err" &
first=$!
BACKGROUND_PIDS+=($first)
wait_for_text "$WORK/first.out" 15 "Service started" || fail "the first run did not start: $(cat "$WORK/first.err")"
wait_for_text "$LOG" 15 "Message Loop --- Start" || fail "the first run wrote no log"
before=$(cat "$LOG")

for attempt in 1 2; do
    set +e
    timeout 20 "$APP" > "$WORK/second.out" 2> "$WORK/second.err"
    code=$?
    set -e
    [ "$code" -eq 32 ] || fail "the second run ended with $code; out: $(cat "$WORK/second.out")"
    grep -qF "Another instance of this executable is running" "$WORK/second.out" \
        || fail "the second run did not say why: $(cat "$WORK/second.out")"
    ! grep -qF "Service started" "$WORK/second.out" || fail "the second run started"
done
[ "$(cat "$LOG")" = "$before" ] || fail "the second run changed the log"
[ "$(grep -c 'Vespera --- Start' "$LOG")" -eq 1 ] || fail "more than one start in the log"
[ ! -e "$SYSTEMCTL_CALLS" ] || fail "systemctl was called: $(cat "$SYSTEMCTL_CALLS")"
kill -0 "$first" 2>/dev/null || fail "the first run ended"

kill "$first"
wait "$first" 2>/dev/null || true
timeout 60 "$APP" > "$WORK/third.out" 2> "$WORK/third.err" &
BACKGROUND_PIDS+=($!)
wait_for_text "$WORK/third.out" 15 "Service started" || fail "no run after the first ended: $(cat "$WORK/third.out")"
echo "PASS"
