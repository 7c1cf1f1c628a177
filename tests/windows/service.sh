# The service under Wine's service manager: never registered, installed with -Service, started
# and stopped with net, its log and description, removed with -UnregServer.
# An atl.dll planted beside the executable, with Windows' native-first order for it, must never
# be loaded: the service loads ATL.DLL from the system directory only.
# Wine's gaps are not asserted: its event log stores nothing, its ATL.DLL fails to revoke the class
# objects (the tear-down goes on regardless), its sc has no "qc" (the entry is
# read from the registry instead), and its unregistration leaves the type library's key.
export VESPERA_WINE_DLL_OVERRIDES='atl=n,b'
source "$(dirname "$0")/wine_prefix.bash"
APPID='{34FD6A3F-5954-4317-A8BE-3D457B01D011}'
LIBID='{41FD5321-16A7-41EE-841E-5E7B91F05173}'
SERVICE_KEY='SYSTEM\CurrentControlSet\Services\Vespera'
SOURCE_KEY='SYSTEM\CurrentControlSet\Services\EventLog\Application\Vespera'
MARK=$APP_DIR/atl-loaded.mark
cp "$VESPERA_WINDOWS_BUILD_DIR/atl.dll" "$APP_DIR/"

# Never registered: no AppID key, nothing runs, exit code 2 (file not found).
status=0; wine_run "$EXE" || status=$?
[ "$status" = 2 ] || fail "a start never registered ended with $status, not 2"
[ ! -e "$LOG_FILE" ] || fail "a start never registered wrote a log"

# -Service: the AppID values and the service entry.
status=0; wine_run "$EXE" -Service || status=$?
[ ! -e "$MARK" ] || fail "the planted atl.dll was loaded by: $(cat "$MARK")"
[ "$status" = 0 ] || fail "-Service ended with $status"
[ "$(reg_bytes HKCR "AppID\\$APPID" "")" = "$(sz_bytes Vespera)" ] || fail "AppID default value"
[ "$(reg_bytes HKCR "AppID\\$APPID" LocalService)" = "$(sz_bytes Vespera)" ] \
    || fail "LocalService value"
[ "$(reg_bytes HKCR "AppID\\$APPID" ServiceParameters)" = "$(sz_bytes -Service)" ] \
    || fail "ServiceParameters value"
[ "$(reg_bytes HKCR 'AppID\Vespera.EXE' AppID)" = "$(sz_bytes "$APPID")" ] \
    || fail "the executable's AppID entry"
# COM takes the process's authentication level from the AppID: 4, packet.
[ "$(reg_bytes HKCR "AppID\\$APPID" AuthenticationLevel)" = "4 04 00 00 00" ] \
    || fail "AuthenticationLevel is not 4: $(reg_bytes HKCR "AppID\\$APPID" AuthenticationLevel)"
# The event source: this executable's message table, informational entries.
expand_sz=$(sz_bytes 'C:\vespera\vespera.exe' | sed 's/^1 /2 /')  # REG_EXPAND_SZ, type 2
[ "$(reg_bytes HKLM "$SOURCE_KEY" EventMessageFile)" = "$expand_sz" ] \
    || fail "EventMessageFile is not the executable:" \
            "$(reg_bytes HKLM "$SOURCE_KEY" EventMessageFile)"
[ "$(reg_bytes HKLM "$SOURCE_KEY" TypesSupported)" = "4 04 00 00 00" ] \
    || fail "TypesSupported is not informational: $(reg_bytes HKLM "$SOURCE_KEY" TypesSupported)"
[ "$(reg_bytes HKCR "TypeLib\\$LIBID\\1.0" "")" = "$(sz_bytes 'Vespera 1.0 ﾀｲﾌﾟ ﾗｲﾌﾞﾗﾘ')" ] \
    || fail "type library not registered with its help string:" \
            "$(reg_bytes HKCR "TypeLib\\$LIBID\\1.0" "")"
[ "$(reg_bytes HKLM "$SERVICE_KEY" Type)" = "4 10 00 00 00" ] \
    || fail "service type is not own process"
[ "$(reg_bytes HKLM "$SERVICE_KEY" Start)" = "4 03 00 00 00" ] \
    || fail "start type is not demand start"
[ "$(reg_bytes HKLM "$SERVICE_KEY" ErrorControl)" = "4 01 00 00 00" ] \
    || fail "error control is not normal"
[ "$(reg_bytes HKLM "$SERVICE_KEY" ImagePath)" = "$(sz_bytes '"C:\vespera\vespera.exe"')" ] \
    || fail "image path is not the quoted executable: $(reg_bytes HKLM "$SERVICE_KEY" ImagePath)"
[ "$(reg_bytes HKLM "$SERVICE_KEY" DependOnService)" = "7 52 50 43 53 53 00 00" ] \
    || fail "dependencies are not RPCSS alone: $(reg_bytes HKLM "$SERVICE_KEY" DependOnService)"
[ "$(service_state)" = STOPPED ] || fail "the new service is not stopped"

# Settings: a window three weekdays from today, so no shutdown can fall due while the test runs.
weekday=$(( ($(date +%w) + 3) % 7 ))
day_names=(日曜 月曜 火曜 水曜 木曜 金曜 土曜)
write_ini Logging=1 "ShutdownDay=-$((weekday + 1))" ShutdownTime=2200 ShutdownTrigger=1 \
    ShutdownKind=2 HostName07=127.0.0.1 ProcName03=Notepad.EXE

wine_run net start Vespera >/dev/null || true
wait_state RUNNING 30
wait_log "Message Loop --- Start" 30

# The log: every line stamped, tagged and ended by CR LF; Shift-JIS for the tilde.
stamp='\d{4}\.\d\d\.\d\d \d\d:\d\d:\d\d -LOG- .{20}\([ \d]{4}\):'
log_has "^$stamp Vespera --- Start \(v1\.4\.3\.0\)\r\$" || fail "no banner line"
log_has "^$stamp   Settings ---\r\$" || fail "no settings section line"
log_has "^$stamp     ShutdownDay=-$((weekday + 1))\r\$" || fail "no ShutdownDay line"
log_has "^$stamp     ShutdownTime=2200\x81\x602203\r\$" \
    || fail "no ShutdownTime line with the Shift-JIS tilde"
log_has "^$stamp     HostName07=\[127\.0\.0\.1\]\r\$" || fail "no host line"
log_has "^$stamp     ProcName03=\[notepad\.exe\]\r\$" || fail "no program line, lower-cased"
log_has "^$stamp   Message Loop --- Start\r\$" || fail "no message loop line"
lines=$(wc -l < "$LOG_FILE")
[ "$(LC_ALL=C grep -c $'\r$' "$LOG_FILE")" = "$lines" ] || fail "a log line does not end in CR LF"
[ "$(LC_ALL=C grep -caP '\r(?!$)' "$LOG_FILE")" = 0 ] || fail "a stray CR inside a log line"

# The description: the schedule in Shift-JIS, stored with its NUL.
description="${day_names[$weekday]} 22:00 時刻指定型シャットダウン（電源OFF）を行います。"
[ "$(reg_bytes HKLM "$SERVICE_KEY" Description)" = "$(sz_bytes "$description")" ] \
    || fail "Description is not \"$description\": $(reg_bytes HKLM "$SERVICE_KEY" Description)"

# Stop: the handler's line, the tear-down in order, the stopped state.
wine_run net stop Vespera >/dev/null || true
wait_state STOPPED 30
wait_log "Vespera --- Terminate" 10
stop_pattern='Handler action --- SERVICE_CONTROL_STOP|Message Loop --- (Start|End)'
stop_pattern+='|Vespera --- Terminate'
order=$(LC_ALL=C grep -aoE "$stop_pattern" "$LOG_FILE" | tr '\n' '|')
stop_order="Message Loop --- Start|Handler action --- SERVICE_CONTROL_STOP"
stop_order+="|Message Loop --- End|Vespera --- Terminate|"
[ "$order" = "$stop_order" ] \
    || fail "stop lines out of order: $order"
LC_ALL=C tail -n 1 "$LOG_FILE" | grep -qaF "Vespera --- Terminate" \
    || fail "the terminate line is not the last"

# -UnregServer: the service entry and the event source are gone, and of the AppID entries what
# the registrar script names: the AppID key's default value and AuthenticationLevel, the
# executable's AppID entry (a key holding only the script's value); AppID itself stays.
# The AppID key also holds LocalService and ServiceParameters, which the script does not name:
# whether the key goes with them is the registrar's affair (Wine's removes it), so only the
# script's own values are asserted.
status=0; wine_run "$EXE" -UnregServer || status=$?
[ "$status" = 0 ] || fail "-UnregServer ended with $status"
reg_key_exists "HKLM\\$SERVICE_KEY" && fail "the service entry is still there"
reg_key_exists "HKLM\\$SOURCE_KEY" && fail "the event source is still registered"
for value in "" AuthenticationLevel; do
    [ -z "$(reg_bytes HKCR "AppID\\$APPID" "$value" 2>/dev/null || true)" ] \
        || fail "the AppID value \"$value\" is still there"
done
reg_key_exists 'HKCR\AppID\Vespera.EXE' && fail "the executable's AppID entry is still there"
reg_key_exists 'HKCR\AppID' || fail "HKCR\\AppID was removed"
if ! reg_key_exists "HKCR\\AppID\\$APPID"; then
    status=0; wine_run "$EXE" || status=$?
    [ "$status" = 2 ] || fail "a start without the AppID key ended with $status, not 2"
fi

# Through installation, start, stop and removal the planted atl.dll was never loaded; loaded by
# its path, it does leave its mark.
[ ! -e "$MARK" ] || fail "the planted atl.dll was loaded by: $(cat "$MARK")"
wine_run rundll32 'C:\vespera\atl.dll,None' || true
[ -s "$MARK" ] || fail "the planted atl.dll leaves no mark even when loaded by its path"
echo "service: ok"
