#!/usr/bin/env bash
# -Service writes the unit (demand start, enabled by nobody but ready to be, Type=notify, the
# quoted path of a folder with a blank) and the AppID values; a second -Service asks the
# installed service to stop and replaces it.
source "$(dirname "$0")/lib/e2e.bash"
require_root

"$APP" -Service > "$WORK/out" 2> "$WORK/err" || fail "-Service ended with $?"
[ ! -s "$WORK/err" ] || fail "message shown: $(cat "$WORK/err")"
[ -f "$UNIT" ] || fail "no unit file"
grep -qx 'Type=notify' "$UNIT" || fail "unit without Type=notify: $(cat "$UNIT")"
grep -qx 'Description=Vespera' "$UNIT" || fail "unit without the display name: $(cat "$UNIT")"
grep -qxF "ExecStart=\"$APP\"" "$UNIT" || fail "unit without the quoted path: $(cat "$UNIT")"
grep -qx 'WantedBy=multi-user.target' "$UNIT" || fail "the unit cannot be enabled: $(cat "$UNIT")"
grep -qxF "ReadWritePaths=\"$APP_DIR\" \"-$VESPERA_REGISTRY_DIR\" \"-/sys/class/rtc/rtc0/wakealarm\"" "$UNIT" \
    || fail "unit without the writable paths: $(grep ReadWritePaths "$UNIT")"
# Writing the unit enables nothing: it starts on demand.
[ -z "$(find "$VESPERA_UNIT_DIR" -name '*.wants')" ] || fail "the unit was enabled"
[ "$(value_of "$APPID_KEY/@")" = 'Vespera\0' ] || fail "AppID default value"
[ "$(value_of "$APPID_KEY/LocalService")" = 'Vespera\0' ] \
    || fail "LocalService: $(value_of "$APPID_KEY/LocalService")"
[ "$(value_of "$APPID_KEY/ServiceParameters")" = '-Service\0' ] || fail "ServiceParameters"
[ "$(value_of "$EXE_KEY/AppID")" = "$APPID"'\0' ] \
    || fail "Vespera.EXE AppID: $(value_of "$EXE_KEY/AppID")"
[ -d "$SERVICE_KEY" ] || fail "no service key"
[ "$(cat "$SYSTEMCTL_CALLS")" = "daemon-reload" ] \
    || fail "systemctl calls: $(cat "$SYSTEMCTL_CALLS")"

: > "$SYSTEMCTL_CALLS"
"$APP" /SERVICE > "$WORK/out" 2> "$WORK/err" || fail "second -Service ended with $?"
printf 'stop --no-block vespera.service\ndaemon-reload\ndaemon-reload\n' > "$WORK/expected"
diff -u "$WORK/expected" "$SYSTEMCTL_CALLS" || fail "systemctl calls of the replacement"
[ -f "$UNIT" ] || fail "no unit after the replacement"
[ ! -s "$WORK/err" ] || fail "message shown: $(cat "$WORK/err")"
echo "PASS"
