#!/usr/bin/env bash
# The program's own files. A log name that is a symbolic link, a hard link to another file, a
# directory or a FIFO is not written, and a direct run says so once on standard error; the file
# it leads to stays as it was. A full log whose backup's name is taken by a directory stops at its
# limit and says so once. An executable whose path is beyond the system's limit (PATH_MAX)
# refuses to run, with a message and ERROR_FILENAME_EXCED_RANGE (206), and reads or writes no
# file through a cut path.
source "$(dirname "$0")/lib/e2e.bash"
require_root
write_settings
LOG="$APP_DIR/vespera.log"
BAK="$APP_DIR/vespera.bak"

"$APP" -RegServer > /dev/null 2>&1 || fail "-RegServer ended with $?"

# A direct run that has started, then stopped; its streams in $WORK/$1.out and $WORK/$1.err
# (files of its own: the shell makes them only once the run is under way).
run_once() {
    timeout 60 "$APP" > "$WORK/$1.out" 2> "$WORK/$1.err" &
    local run=$!
    BACKGROUND_PIDS+=($run)
    wait_for_text "$WORK/$1.out" 15 "Service started" || fail "no run: $(cat "$WORK/$1.err")"
    kill "$run"
    wait "$run" 2>/dev/null || true
}

# $1: what is put at the log's name; $2: the reason the run gives.
refused_rows=(
    "symlink|it is a link to another file"
    "hardlink|it has more than one link (a hard link to another file)"
    "directory|it is a directory"
    "fifo|it is not a plain file (a FIFO, socket or device)"
)
for row in "${refused_rows[@]}"; do
    kind=${row%%|*}
    why=${row#*|}
    rm -rf "$LOG" "$WORK/victim"
    printf 'not the log\n' > "$WORK/victim"
    case $kind in
        symlink) ln -s "$WORK/victim" "$LOG" ;;
        hardlink) ln "$WORK/victim" "$LOG" ;;
        directory) mkdir "$LOG" ;;
        fifo) mkfifo "$LOG" ;;
    esac
    run_once "$kind"
    [ "$(cat "$WORK/victim")" = "not the log" ] \
        || fail "$kind: the log was written into another file: $(cat "$WORK/victim")"
    said="Vespera: Log file $LOG is not written: $why"
    [ "$(grep -cxF "$said" "$WORK/$kind.err")" -eq 1 ] \
        || fail "$kind: not said once: $(cat "$WORK/$kind.err")"
done
[ -p "$LOG" ] || fail "the FIFO was replaced"
rm -f "$LOG"

# Full, with a directory where the backup goes: no growth, said once, the backup kept.
head -c 1000001 /dev/zero | tr '\0' 'x' > "$LOG"
mkdir "$BAK"
printf 'older backup' > "$BAK/kept"
run_once full
[ "$(stat -c %s "$LOG")" -eq 1000001 ] || fail "the log grew beyond its limit: $(stat -c %s "$LOG")"
[ "$(cat "$BAK/kept")" = "older backup" ] || fail "the backup changed"
[ "$(grep -c "has reached its limit of 1000000 bytes and the backup $BAK cannot be replaced" \
    "$WORK/full.err")" -eq 1 ] || fail "the full log was not said once: $(cat "$WORK/full.err")"
rm -rf "$BAK" "$LOG"
"$APP" -UnregServer > /dev/null 2>&1 || fail "-UnregServer ended with $?"

# Directories of 200 characters, nested until the path is beyond 4096 bytes; made and entered by
# relative names, since the whole path is too long for the system's calls.
deep_name=$(printf 'd%.0s' $(seq 1 200))
(
    cd "$WORK"
    for _ in $(seq 1 21); do mkdir "$deep_name" && cd "$deep_name"; done
    cp "$APP" vespera
    printf '[Settings]\nLogging=1\n' > vespera.ini
    for switch in "" -Service; do
        set +e
        ./vespera $switch > out 2> err
        code=$?
        set -e
        [ "$code" -eq 206 ] || { echo "FAIL: '$switch' ended with $code: $(cat err)" >&2; exit 1; }
        grep -qF "Vespera: 実行ファイルのパスが長すぎます" err \
            || { echo "FAIL: no message: $(cat err)" >&2; exit 1; }
    done
)
[ -z "$(find "$WORK" -name 'vespera.log' -type f -print -quit)" ] \
    || fail "a log was written: $(find "$WORK" -name 'vespera.log' -type f)"
[ ! -e "$UNIT" ] || fail "a unit was written"
echo "PASS"
