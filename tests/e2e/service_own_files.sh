#!/usr/bin/env bash
# The program's own files. A log name that is a symbolic link is not followed: the file it
# points to stays as it was. An executable whose path is beyond the system's limit (PATH_MAX)
# refuses to run, with a message and ERROR_FILENAME_EXCED_RANGE (206), and reads or writes no
# file through a cut path.
source "$(dirname "$0")/lib/e2e.bash"
require_root
write_settings

printf 'not the log\n' > "$WORK/victim"
ln -s "$WORK/victim" "$APP_DIR/vespera.log"
"$APP" -RegServer > /dev/null 2>&1 || fail "-RegServer ended with $?"
timeout 60 "$APP" > "$WORK/out" 2> "$WORK/err" &
run=$!
BACKGROUND_PIDS+=($run)
wait_for_text "$WORK/out" 15 "Service started" || fail "no run: $(cat "$WORK/err")"
kill "$run"
wait "$run" 2>/dev/null || true
[ "$(cat "$WORK/victim")" = "not the log" ] \
    || fail "the log followed the link: $(cat "$WORK/victim")"
[ -L "$APP_DIR/vespera.log" ] || fail "the link was replaced"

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
