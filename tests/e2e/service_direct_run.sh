#!/usr/bin/env bash
# -RegServer registers the AppID without LocalService; a start without switches then runs the
# scheduler directly: "Service started" on standard output. Registered with -Service but started
# from a shell (no notify socket), the program runs directly too.
source "$(dirname "$0")/lib/e2e.bash"
require_root
write_settings

"$APP" -RegServer > "$WORK/reg.out" 2>&1 || fail "-RegServer ended with $?"
[ "$(value_of "$APPID_KEY/@")" = 'Vespera\0' ] \
    || fail "AppID default value: $(value_of "$APPID_KEY/@")"
[ ! -e "$APPID_KEY/LocalService" ] || fail "LocalService written by -RegServer"
[ ! -e "$UNIT" ] || fail "a unit was written by -RegServer"

timeout 30 "$APP" > "$WORK/out" 2> "$WORK/err" &
BACKGROUND_PIDS+=($!)
wait_for_text "$WORK/out" 15 "Service started" \
    || fail "no 'Service started'; out: $(cat "$WORK/out"); err: $(cat "$WORK/err")"
kill -0 "${BACKGROUND_PIDS[0]}" 2>/dev/null || fail "the direct run ended by itself"
[ "$(head -n 1 "$WORK/out")" = "Service started" ] || fail "standard output: $(cat "$WORK/out")"
kill "${BACKGROUND_PIDS[0]}"
wait "${BACKGROUND_PIDS[0]}" 2>/dev/null || true  # one scheduler per executable: let it end

"$APP" -Service > /dev/null 2>&1 || fail "-Service ended with $?"
[ -f "$APPID_KEY/LocalService" ] || fail "no LocalService after -Service"
timeout 30 "$APP" > "$WORK/out2" 2> "$WORK/err2" &
BACKGROUND_PIDS+=($!)
wait_for_text "$WORK/out2" 15 "Service started" \
    || fail "registered as a service, no direct run; err: $(cat "$WORK/err2")"
kill -0 "${BACKGROUND_PIDS[1]}" 2>/dev/null || fail "the second direct run ended by itself"
echo "PASS"
