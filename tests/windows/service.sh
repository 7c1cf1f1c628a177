# The service under Wine's service manager: never registered, installed with -Service, started
# and stopped with net, its log and description, its pending states, removed with -UnregServer.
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

# A service process held in slices (below) starts slowly: Wine's service manager, which reads
# how long it waits for a new service process when it starts, is given two minutes.
wine_run reg add 'HKLM\SYSTEM\CurrentControlSet\Control' /v ServicesPipeTimeout /t REG_DWORD \
    /d 120000 /f >/dev/null
wineserver -k
wineserver -w
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1

# The Linux process of the service, found by this test's own prefix.
service_pid() {
    local p
    for p in $(pgrep -f 'vespera\.exe' || true); do
        tr '\0' '\n' < "/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" \
            && echo "$p"
    done
    return 0
}

# State, check point and wait hint as `sc query` shows them: "STOP_PENDING 0x1 0xbb8".
service_status() {
    wine_run sc query Vespera | tr -d '\r' \
        | awk '/STATE/ {s = $4} /CHECKPOINT/ {c = $3} /WAIT_HINT/ {w = $3} END {print s, c, w}'
}

# A pending state lasts milliseconds. The service process is held stopped (SIGSTOP) and let run
# in slices of a few microseconds, the status read between them, until it reports `final`; a
# pending state at its first check point is held for longer than the pending reporter waits, so
# that its next report is due before the pending state can end. Prints every status seen.
step_until() {
    local pid=$1 final=$2 i status
    for ((i = 0; i < 400; i++)); do
        kill -CONT "$pid" 2>/dev/null || true
        kill -STOP "$pid" 2>/dev/null || true
        status=$(service_status)
        echo "$status"
        case $status in
            "$final "*) break ;;
            *_PENDING\ 0x1\ *) sleep 1.2 ;;
        esac
    done
    kill -CONT "$pid" 2>/dev/null || true
}

# Of the statuses seen: the pending state with a wait hint, and a check point that advanced.
check_pending() {
    local state=$1 seen=$2 first last nonzero='0x[0-9a-f]*[1-9a-f][0-9a-f]*'
    echo "$seen" | grep -q "^$state $nonzero $nonzero\$" \
        || fail "no $state with a check point and a wait hint among: $(echo "$seen" | uniq -c)"
    echo "$seen" | grep -q "^$state $nonzero 0x0\$" \
        && fail "$state reported without a wait hint: $(echo "$seen" | uniq -c)"
    first=$(echo "$seen" | awk -v s="$state" '$1 == s && $2 != "0x0" {print $2; exit}')
    last=$(echo "$seen" | awk -v s="$state" '$1 == s {c = $2} END {print c}')
    [ -n "$first" ] && [ $((last)) -gt $((first)) ] \
        || fail "the check point of $state did not advance: $(echo "$seen" | uniq -c)"
}

# Never registered: no AppID key, nothing runs, exit code 2 (file not found).
status=0; wine_run "$EXE" || status=$?
[ "$status" = 2 ] || fail "a start never registered ended with $status, not 2"
[ ! -e "$LOG_FILE" ] || fail "a start never registered wrote a log"

# -Service: the AppID values and the service entry.
status=0; wine_run "$EXE" -Service || status=$?
[ "$status" = 0 ] || fail "-Service ended with $status"
[ "$(reg_bytes HKCR "AppID\\$APPID" "")" = "$(sz_bytes Vespera)" ] || fail "AppID default value"
[ "$(reg_bytes HKCR "AppID\\$APPID" LocalService)" = "$(sz_bytes Vespera)" ] || fail "LocalService value"
[ "$(reg_bytes HKCR "AppID\\$APPID" ServiceParameters)" = "$(sz_bytes -Service)" ] || fail "ServiceParameters value"
[ "$(reg_bytes HKCR 'AppID\Vespera.EXE' AppID)" = "$(sz_bytes "$APPID")" ] || fail "the executable's AppID entry"
# COM takes the process's authentication level from the AppID: 4, packet.
[ "$(reg_bytes HKCR "AppID\\$APPID" AuthenticationLevel)" = "4 04 00 00 00" ] \
    || fail "AuthenticationLevel is not 4: $(reg_bytes HKCR "AppID\\$APPID" AuthenticationLevel)"
# The event source: this executable's message table, informational entries.
expand_sz=$(sz_bytes 'C:\vespera\vespera.exe' | sed 's/^1 /2 /')  # REG_EXPAND_SZ, type 2
[ "$(reg_bytes HKLM "$SOURCE_KEY" EventMessageFile)" = "$expand_sz" ] \
    || fail "EventMessageFile is not the executable: $(reg_bytes HKLM "$SOURCE_KEY" EventMessageFile)"
[ "$(reg_bytes HKLM "$SOURCE_KEY" TypesSupported)" = "4 04 00 00 00" ] \
    || fail "TypesSupported is not informational: $(reg_bytes HKLM "$SOURCE_KEY" TypesSupported)"
[ "$(reg_bytes HKCR "TypeLib\\$LIBID\\1.0" "")" = "$(sz_bytes 'Vespera 1.0 ﾀｲﾌﾟ ﾗｲﾌﾞﾗﾘ')" ] \
    || fail "type library not registered with its help string: $(reg_bytes HKCR "TypeLib\\$LIBID\\1.0" "")"
[ "$(reg_bytes HKLM "$SERVICE_KEY" Type)" = "4 10 00 00 00" ] || fail "service type is not own process"
[ "$(reg_bytes HKLM "$SERVICE_KEY" Start)" = "4 03 00 00 00" ] || fail "start type is not demand start"
[ "$(reg_bytes HKLM "$SERVICE_KEY" ErrorControl)" = "4 01 00 00 00" ] || fail "error control is not normal"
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

# Start: held in slices from the process's first moment, so that start pending can be seen.
wine_run net start Vespera >/dev/null &
net_pid=$!
pid=
for ((i = 0; i < 2000; i++)); do
    pid=$(service_pid)
    [ -n "$pid" ] && kill -STOP "$pid" && break
    sleep 0.005
done
[ -n "$pid" ] || fail "the service process did not appear"
seen=$(step_until "$pid" RUNNING)
wait "$net_pid" || true
check_pending START_PENDING "$seen"
wait_state RUNNING 30
wait_log "Message Loop --- Start" 30

# The log: every line stamped, tagged and ended by CR LF; Shift-JIS for the tilde.
stamp='\d{4}\.\d\d\.\d\d \d\d:\d\d:\d\d -LOG- .{20}\([ \d]{4}\):'
log_has "^$stamp Vespera --- Start \(v1\.4\.3\.0\)\r\$" || fail "no banner line"
log_has "^$stamp   Settings ---\r\$" || fail "no settings section line"
log_has "^$stamp     ShutdownDay=-$((weekday + 1))\r\$" || fail "no ShutdownDay line"
log_has "^$stamp     ShutdownTime=2200\x81\x602203\r\$" || fail "no ShutdownTime line with the Shift-JIS tilde"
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

# Stop: stop pending seen as start pending was; the handler's line, the tear-down in order, the
# stopped state.
kill -STOP "$pid"
wine_run net stop Vespera >/dev/null &
net_pid=$!
seen=$(step_until "$pid" STOPPED)
wait "$net_pid" || true
check_pending STOP_PENDING "$seen"
wait_state STOPPED 30
wait_log "Vespera --- Terminate" 10
order=$(LC_ALL=C grep -aoE 'Handler action --- SERVICE_CONTROL_STOP|Message Loop --- (Start|End)|Vespera --- Terminate' "$LOG_FILE" | tr '\n' '|')
[ "$order" = "Message Loop --- Start|Handler action --- SERVICE_CONTROL_STOP|Message Loop --- End|Vespera --- Terminate|" ] \
    || fail "stop lines out of order: $order"
LC_ALL=C tail -n 1 "$LOG_FILE" | grep -qaF "Vespera --- Terminate" || fail "the terminate line is not the last"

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
