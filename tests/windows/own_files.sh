# The program's own files under Wine. A log beyond its limit becomes the backup by one rename over
# the older backup. A second direct run of the same executable ends with 1056 and says why, and
# leaves the log alone. A program directory that everyone may write gives a warning at start-up,
# in the log and on standard output; the default installation gives none.
source "$(dirname "$0")/wine_prefix.bash"

# Starts a direct run in the background into $1 and waits for "Service started".
start_run() {
    wine_run "$EXE" > "$1" &
    runner=$!
    for ((i = 0; i < 120; i++)); do
        grep -q 'Service started' "$1" && return 0
        kill -0 "$runner" 2>/dev/null || fail "the direct run ended: $(cat "$1")"
        sleep 0.25
    done
    fail "no \"Service started\": $(cat "$1")"
}

status=0; wine_run "$EXE" -RegServer || status=$?
[ "$status" = 0 ] || fail "-RegServer ended with $status"
write_ini Logging=2
head -c 1000001 /dev/zero | tr '\0' 'x' > "$LOG_FILE"
printf 'older backup' > "$APP_DIR/vespera.bak"

start_run "$TEST_ROOT/first.txt"
wait_log "Message Loop --- Start" 10
[ "$(stat -c %s "$APP_DIR/vespera.bak")" = 1000001 ] \
    || fail "the backup was not replaced by the log"
LC_ALL=C grep -qa 'older backup' "$APP_DIR/vespera.bak" && fail "the older backup is still there"
LC_ALL=C grep -qa 'WRN' "$LOG_FILE" && fail "a warning for the default installation"
[ "$(tr -d '\r' < "$TEST_ROOT/first.txt")" = "Service started" ] \
    || fail "standard output of the first run: $(cat -A "$TEST_ROOT/first.txt")"

before=$(cat "$LOG_FILE")
status=0; wine_run "$EXE" > "$TEST_ROOT/second.txt" || status=$?
# 1056, ERROR_SERVICE_ALREADY_RUNNING, reaches the Unix shell as its low byte.
[ "$status" = 32 ] || fail "the second run ended with $status: $(cat "$TEST_ROOT/second.txt")"
grep -q 'Another instance of this executable is running' "$TEST_ROOT/second.txt" \
    || fail "the second run did not say why: $(cat "$TEST_ROOT/second.txt")"
[ "$(cat "$LOG_FILE")" = "$before" ] || fail "the second run changed the log"
kill -0 "$runner" 2>/dev/null || fail "the first run ended"
wineserver -k
wait "$runner" 2>/dev/null || true

chmod o+w "$APP_DIR"
wineserver -p
start_run "$TEST_ROOT/third.txt"
wait_log "Warning --- program directory writable by others [C:\\vespera]" 10
grep -q 'Program directory writable by others: C:\\vespera' "$TEST_ROOT/third.txt" \
    || fail "no warning on standard output: $(cat "$TEST_ROOT/third.txt")"
wineserver -k
wait "$runner" 2>/dev/null || true
echo "own files: ok"
