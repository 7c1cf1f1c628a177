#!/usr/bin/env bash
# A log on a file system that takes only part of a line (here a file-size limit, set with
# `ulimit -f`, with SIGXFSZ ignored as a full disk sends none): the run goes on, the line that
# does not fit is lost whole, and a later run's lines start on a line of their own. Every line of
# the log is a whole line, for each place the limit can fall within the first line that does not
# fit.
source "$(dirname "$0")/lib/e2e.bash"
write_settings
LOG="$APP_DIR/vespera.log"
# A whole line: the stamp, the level, the source file and line; a torn line glued to the next has
# the next one's stamp where its source should be.
LINE_FORMAT='^[0-9]{4}\.[0-9]{2}\.[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} -(DBG|LOG|WRN|ERR)- .{20}\([ 0-9]{4}\):'

"$APP" -RegServer > /dev/null 2>&1 || fail "-RegServer ended with $?"

# A direct run that has started, then stopped; its streams in $WORK/$1.out and $WORK/$1.err.
# $2: the file-size limit in blocks of 1024 bytes, or "unlimited".
run_once() {
    (
        trap '' XFSZ
        ulimit -f "$2"
        exec timeout 60 "$APP"
    ) > "$WORK/$1.out" 2> "$WORK/$1.err" &
    local run=$!
    BACKGROUND_PIDS+=($run)
    wait_for_text "$WORK/$1.out" 15 "Service started" || fail "$1: no run: $(cat "$WORK/$1.err")"
    wait_for_text "$LOG" 15 "Message Loop --- Start" || [ "$2" != unlimited ] \
        || fail "$1: no log"
    kill "$run"
    wait "$run" 2>/dev/null || true
}

# The log is filled with whole lines up to $1 bytes short of 1024, the limit of one block.
for room in 1 9 30 60; do
    filler=$(printf '2026.01.01 00:00:00 -LOG- %-20s(%4d): filler' filler.cpp 1)
    : > "$LOG"
    while [ $(($(stat -c %s "$LOG") + ${#filler} + 1)) -le $((1024 - room)) ]; do
        printf '%s\n' "$filler" >> "$LOG"
    done
    before=$(stat -c %s "$LOG")
    run_once "full-$room" 1
    [ "$(stat -c %s "$LOG")" -le 1024 ] || fail "room $room: the limit did not hold"
    run_once "after-$room" unlimited
    [ "$(stat -c %s "$LOG")" -gt "$before" ] || fail "room $room: nothing written after the fault"
    bad=$(grep -cvE "$LINE_FORMAT" "$LOG" || true)
    [ "$bad" -eq 0 ] || fail "room $room: $bad torn lines: $(grep -vE "$LINE_FORMAT" "$LOG")"
    tail -c 1 "$LOG" | od -An -c | grep -q '\\n' || fail "room $room: the log ends inside a line"
done
"$APP" -UnregServer > /dev/null 2>&1 || fail "-UnregServer ended with $?"
echo "PASS"
