# The program's own files under Wine. A log beyond its limit becomes the backup by one rename over
# the older backup; when the backup's name is taken by a directory, the log stops at its limit and
# a direct run says so once on standard error. A log name that is a hard link to another file or
# a directory is not written, and a direct run says so once. A second direct run of the same executable ends with 1056 and says why, and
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

# A direct run started and stopped, its standard error in $TEST_ROOT/err.txt.
run_once() {
    wineserver -p
    : > "$TEST_ROOT/run.txt"
    env LC_ALL=ja_JP.UTF-8 wine "$EXE" > "$TEST_ROOT/run.txt" 2> "$TEST_ROOT/err.txt" &
    runner=$!
    for ((i = 0; i < 120; i++)); do
        grep -q 'Service started' "$TEST_ROOT/run.txt" && break
        kill -0 "$runner" 2>/dev/null || fail "the direct run ended: $(cat "$TEST_ROOT/run.txt")"
        sleep 0.25
    done
    grep -q 'Service started' "$TEST_ROOT/run.txt" || fail "no run: $(cat "$TEST_ROOT/run.txt")"
    wineserver -k
    wait "$runner" 2>/dev/null || true
}

# Each refused name: the other file stays as it was, and the reason is said once.
for kind in hardlink directory; do
    rm -rf "$LOG_FILE" "$TEST_ROOT/victim"
    printf 'not the log\r\n' > "$TEST_ROOT/victim"
    case $kind in
        hardlink) ln "$TEST_ROOT/victim" "$LOG_FILE"; why='it has more than one link' ;;
        directory) mkdir "$LOG_FILE"; why='it is a directory' ;;
    esac
    run_once
    [ "$(cat "$TEST_ROOT/victim")" = "$(printf 'not the log\r\n')" ] \
        || fail "$kind: the log was written into another file"
    said="Vespera: Log file C:\\vespera\\vespera.log is not written: $why"
    [ "$(tr -d '\r' < "$TEST_ROOT/err.txt" | grep -cF "$said")" = 1 ] \
        || fail "$kind: not said once: $(cat "$TEST_ROOT/err.txt")"
done
rm -rf "$LOG_FILE"

# Full, with a directory where the backup goes: no growth, said once, the backup kept.
rm -rf "$APP_DIR/vespera.bak"
head -c 1000001 /dev/zero | tr '\0' 'x' > "$LOG_FILE"
mkdir "$APP_DIR/vespera.bak"
printf 'older backup' > "$APP_DIR/vespera.bak/kept"
run_once
[ "$(stat -c %s "$LOG_FILE")" = 1000001 ] || fail "the log grew beyond its limit"
[ "$(cat "$APP_DIR/vespera.bak/kept")" = "older backup" ] || fail "the backup changed"
[ "$(grep -c 'has reached its limit of 1000000 bytes' "$TEST_ROOT/err.txt")" = 1 ] \
    || fail "the full log was not said once: $(cat "$TEST_ROOT/err.txt")"
rm -rf "$APP_DIR/vespera.bak" "$LOG_FILE"

chmod o+w "$APP_DIR"
wineserver -p
start_run "$TEST_ROOT/third.txt"
wait_log "Warning --- program directory writable by others [C:\\vespera]" 10
grep -q 'Program directory writable by others: C:\\vespera' "$TEST_ROOT/third.txt" \
    || fail "no warning on standard output: $(cat "$TEST_ROOT/third.txt")"
wineserver -k
wait "$runner" 2>/dev/null || true
echo "own files: ok"
