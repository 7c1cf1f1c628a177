# Registered with -RegServer (no service entry, no "LocalService"), a start without switches
# runs the scheduler directly: "Service started" on standard output and the log beside the
# executable. Ctrl+C ends it through the loop's tear-down (which cancels a pending count-down of
# its own) with exit code 0: Wine turns a SIGINT of the process into the console's CTRL_C_EVENT.
# A closed console window and a logoff take the same handler, which then waits for the tear-down
# before the system ends the process; Wine without a display has no window to close, so those
# two are not played here.
source "$(dirname "$0")/wine_prefix.bash"
APPID='{34FD6A3F-5954-4317-A8BE-3D457B01D011}'

status=0; wine_run "$EXE" -RegServer || status=$?
[ "$status" = 0 ] || fail "-RegServer ended with $status"
[ "$(reg_bytes HKCR "AppID\\$APPID" "")" = "$(sz_bytes Vespera)" ] || fail "AppID default value"
status=0; reg_bytes HKCR "AppID\\$APPID" LocalService >/dev/null || status=$?
[ "$status" = 2 ] || fail "LocalService is there after -RegServer (query ended with $status)"
reg_key_exists 'HKLM\SYSTEM\CurrentControlSet\Services\Vespera' \
    && fail "-RegServer made a service entry"

write_ini Logging=2
wine_run "$EXE" > "$TEST_ROOT/stdout.txt" &
runner=$!
for ((i = 0; i < 120; i++)); do
    grep -q 'Service started' "$TEST_ROOT/stdout.txt" && break
    kill -0 "$runner" 2>/dev/null || fail "the direct run ended: $(cat "$TEST_ROOT/stdout.txt")"
    sleep 0.25
done
[ "$(tr -d '\r' < "$TEST_ROOT/stdout.txt")" = "Service started" ] \
    || fail "standard output is not \"Service started\": $(cat -A "$TEST_ROOT/stdout.txt")"
wait_log "Message Loop --- Start" 10
kill -0 "$runner" 2>/dev/null || fail "the direct run did not keep running"

# The one-instance mutex: one object of the executable's name, whose access list admits SYSTEM
# and the Administrators alone and inherits nothing. Wine has no private namespaces (its
# CreateBoundaryDescriptor makes none), so this is the mutex in the global namespace; the
# administrators' namespace of a Windows system cannot be shown here, nor a user without that
# group (Wine runs every process as an administrator).
cp "$VESPERA_WINDOWS_BUILD_DIR/named_objects.exe" "$TEST_ROOT/"
objects=$(wine_run "$TEST_ROOT/named_objects.exe" Vespera- | tr -d '\r')
[ "$(printf '%s\n' "$objects" | grep -c .)" = 1 ] \
    || fail "not one object of the instance's name: $objects"
[[ $objects == Vespera-*" Mutant D:P(A;;GA;;;SY)(A;;GA;;;BA)" ]] \
    || fail "the instance mutex's access list: $objects"

# The Linux process of the run, found by this test's own prefix.
run_pid=
for p in $(pgrep -f 'vespera\.exe' || true); do
    { tr '\0' '\n' < "/proc/$p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" \
        && run_pid=$p
done
[ -n "$run_pid" ] || fail "the direct run's process was not found"
kill -INT "$run_pid"
wait_log "Vespera --- Terminate" 20
status=0; wait "$runner" || status=$?
[ "$status" = 0 ] || fail "the direct run ended with $status after Ctrl+C"
log_has 'Message Loop --- End\r$' || fail "Ctrl+C did not end the run through its loop's tear-down"
echo "direct run: ok"
