#!/usr/bin/env bash
# A direct run ends on SIGTERM, SIGINT and SIGHUP through the loop's tear-down: exit code 0, the
# loop's end and the terminate line in the log, "Service stopped" never (that is the service
# run's). SIGPIPE does not end it: its standard output goes to a pipe closed before it writes.
source "$(dirname "$0")/lib/service_env.bash"
require_root
write_settings
"$APP" -RegServer > /dev/null 2>&1 || fail "-RegServer ended with $?"
LOG="$APP_DIR/vespera.log"

for signal in TERM INT HUP; do
    rm -f "$LOG"
    "$APP" > "$WORK/out.$signal" 2> "$WORK/err.$signal" &
    run=$!
    BACKGROUND_PIDS+=($run)
    ( sleep 30; kill -KILL "$run" ) > /dev/null 2>&1 &
    BACKGROUND_PIDS+=($!)
    wait_for_text "$WORK/out.$signal" 15 "Service started" || fail "SIG$signal: no 'Service started'"
    wait_for_text "$LOG" 15 "Message Loop --- Start" || fail "SIG$signal: the loop did not start"
    kill -"$signal" "$run"
    set +e
    wait "$run"
    code=$?
    set -e
    [ "$code" -eq 0 ] || fail "SIG$signal: exit code $code; err: $(cat "$WORK/err.$signal")"
    grep -q 'Message Loop --- End' "$LOG" || fail "SIG$signal: no loop end: $(cat "$LOG")"
    tail -n 1 "$LOG" | grep -q 'Vespera --- Terminate' || fail "SIG$signal: no terminate line last: $(cat "$LOG")"
done

# Standard output is a pipe whose reader is closed before the run starts: its first line
# ("Service started") meets a broken pipe, and the run must go on.
rm -f "$LOG"
run=$(python3 - "$APP" "$WORK/err.pipe" <<'PY'
import os, subprocess, sys
reader, writer = os.pipe()
os.close(reader)
with open(sys.argv[2], "wb") as err:
    child = subprocess.Popen([sys.argv[1]], stdout=writer, stderr=err)  # SIGPIPE as by default
print(child.pid)
PY
)
[ -n "$run" ] || fail "the run behind the closed pipe did not start"
BACKGROUND_PIDS+=($run)
wait_for_text "$LOG" 15 "Message Loop --- Start" || fail "the run behind the closed pipe did not start its loop"
kill -0 "$run" 2>/dev/null || fail "the run behind the closed pipe ended by itself"
kill -TERM "$run"
for ((i = 0; i < 100; i++)); do kill -0 "$run" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$run" 2>/dev/null || fail "the run behind the closed pipe did not end on SIGTERM"
tail -n 1 "$LOG" | grep -q 'Vespera --- Terminate' || fail "closed pipe: no terminate line: $(cat "$LOG")"
echo "PASS"
