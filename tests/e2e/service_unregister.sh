#!/usr/bin/env bash
# -UnregServer removes the unit, the service key and the AppID entries; AppID itself stays.
# A second -UnregServer finds nothing to remove and still ends with 0, without a message.
source "$(dirname "$0")/lib/e2e.bash"
require_root

"$APP" -Service > /dev/null 2>&1 || fail "-Service ended with $?"
[ -f "$UNIT" ] && [ -d "$APPID_KEY" ] || fail "nothing registered to remove"
: > "$SYSTEMCTL_CALLS"
"$APP" -UnregServer > "$WORK/out" 2> "$WORK/err" || fail "-UnregServer ended with $?"
[ ! -e "$UNIT" ] || fail "the unit is still there"
[ ! -e "$SERVICE_KEY" ] || fail "the service key is still there"
[ ! -e "$APPID_KEY" ] || fail "the AppID key is still there: $(ls -a "$APPID_KEY")"
[ ! -e "$EXE_KEY" ] || fail "the Vespera.EXE key is still there"
[ -d "$VESPERA_REGISTRY_DIR/HKEY_CLASSES_ROOT/AppID" ] || fail "AppID itself was removed"
printf 'stop --no-block vespera.service\ndaemon-reload\n' > "$WORK/expected"
diff -u "$WORK/expected" "$SYSTEMCTL_CALLS" || fail "systemctl calls of the removal"
[ ! -s "$WORK/err" ] || fail "message shown: $(cat "$WORK/err")"

"$APP" -unregserver > "$WORK/out" 2> "$WORK/err" || fail "second -UnregServer ended with $?"
[ ! -s "$WORK/err" ] || fail "message shown: $(cat "$WORK/err")"
set +e
timeout 20 "$APP" > /dev/null 2>&1
code=$?
set -e
[ "$code" -eq 2 ] || fail "a start after the removal ended with $code, expected 2"
echo "PASS"
