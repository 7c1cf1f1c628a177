#!/usr/bin/env bash
# -Service ends with the service manager's error and its message when no unit was written: a
# unit directory that cannot be opened (2), an executable path that systemd would refuse to
# start (161, a '"' or a newline in it). The path refused writes no unit and calls no systemctl.
source "$(dirname "$0")/lib/e2e.bash"
require_root

set +e
VESPERA_UNIT_DIR="$WORK/no such dir" "$APP" -Service > "$WORK/out" 2> "$WORK/err"
code=$?
set -e
[ "$code" -eq 2 ] \
    || fail "-Service without a unit directory ended with $code; err: $(cat "$WORK/err")"
grep -qF "Vespera: サービス マネージャーを開けませんでした" "$WORK/err" || fail "no message: $(cat "$WORK/err")"

for name in 'quote"dir' $'new\nline'; do
    mkdir "$WORK/$name"
    cp "$APP" "$WORK/$name/vespera"
    set +e
    "$WORK/$name/vespera" -Service > "$WORK/out" 2> "$WORK/err"
    code=$?
    set -e
    [ "$code" -eq 161 ] || fail "-Service from $name ended with $code; err: $(cat "$WORK/err")"
    grep -qF "Vespera: サービス マネージャーはこのパスの実行ファイルを起動できません" "$WORK/err" \
        || fail "no message for $name: $(cat "$WORK/err")"
    [ ! -e "$UNIT" ] || fail "a unit was written for $name"
    [ ! -e "$SERVICE_KEY" ] || fail "a service key was written for $name"
done
[ ! -e "$SYSTEMCTL_CALLS" ] || fail "systemctl was called: $(cat "$SYSTEMCTL_CALLS")"

"$APP" -Service > /dev/null 2> "$WORK/err" \
    || fail "-Service from a plain path ended with $?: $(cat "$WORK/err")"
[ -f "$UNIT" ] || fail "no unit from a plain path"
echo "PASS"
