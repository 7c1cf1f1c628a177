#!/usr/bin/env bash
# Never registered: a start without switches ends with exit code 2 and runs nothing.
source "$(dirname "$0")/lib/e2e.bash"
write_settings

set +e
timeout 20 "$APP" > "$WORK/out" 2> "$WORK/err"
code=$?
set -e
[ "$code" -eq 2 ] || fail "exit code $code, expected 2"
[ ! -s "$WORK/out" ] || fail "standard output: $(cat "$WORK/out")"
[ ! -s "$WORK/err" ] || fail "standard error: $(cat "$WORK/err")"
[ ! -e "$APP_DIR/vespera.log" ] || fail "a log was written: nothing should have run"
[ ! -e "$SYSTEMCTL_CALLS" ] || fail "systemctl was called: $(cat "$SYSTEMCTL_CALLS")"
echo "PASS"
