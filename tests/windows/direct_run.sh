# Registered with -RegServer (no service entry, no "LocalService"), a start without switches
# runs the scheduler directly: "Service started" on standard output and the log beside the
# executable. The run has no handler and goes on until the Wine session is ended.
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
wineserver -k
wait "$runner" 2>/dev/null || true
echo "direct run: ok"
