# vespera-rehearse.exe under Wine with the keys added last: a Japanese ShutdownDays list read from
# the Shift-JIS file, a notice announced with the Windows cancel command, and WakeTime reported
# as having no effect. Wine's InitiateSystemShutdownExA and AbortSystemShutdownA accept every
# call and show nothing, so only what the service itself does can be seen here.
source "$(dirname "$0")/wine_prefix.bash"
[ -f "$APP_DIR/vespera-rehearse.exe" ] || fail "no vespera-rehearse.exe in the build"

printf '%s\r\n' '[Settings]' ShutdownTrigger=1 ShutdownKind=2 ShutdownDays=月,水,金 ShutdownTime=2300 \
    NoticeMinutes=2 WakeTime=0700 \
    | iconv -f UTF-8 -t CP932 > "$INI_FILE"
rehearse_on() {  # DAY: the evening of 2026-12-DAY; output in $TEST_ROOT/out.DAY, err.DAY
    local status=0
    wine 'C:\vespera\vespera-rehearse.exe' --ini 'C:\vespera\vespera.ini' \
        --start "2026-12-$1 22:55" --speed 3000 --steps 12 \
        > "$TEST_ROOT/out.$1" 2> "$TEST_ROOT/err.$1" || status=$?
    [ "$status" = 0 ] \
        || fail "the rehearsal of the $1st ended with $status: $(cat "$TEST_ROOT/err.$1")"
}
rehearse_on 22  # a Tuesday: not listed
rehearse_on 23  # a Wednesday
has() { LC_ALL=C grep -qaF -- "$(printf '%s' "$2" | iconv -f UTF-8 -t CP932)" "$1"; }

has "$TEST_ROOT/out.22" 'ShutdownProc(' && fail "a shutdown on a Tuesday"
has "$TEST_ROOT/out.23" 'ShutdownProc(2)!!!' || fail "no shutdown on a Wednesday"
has "$TEST_ROOT/err.23" 'schedule: 月水金 23:00 時刻指定型シャットダウン（電源OFF）を行います。' \
    || fail "the schedule does not name the days: $(iconv -f CP932 -t UTF-8 "$TEST_ROOT/err.23")"
notice='Notice --- 2 min: 23:02 にこのコンピューターの電源OFFを行います。'
notice+='取り消すには「shutdown /a」を実行してください。'
has "$TEST_ROOT/out.23" "$notice" \
    || fail "no announcement with the Windows cancel command"
has "$TEST_ROOT/out.23" 'Notice --- end: the system shuts down' || fail "no end of the notice"
has "$TEST_ROOT/err.23" 'would ask the system: InitiateSystemShutdownExA() in 2 min' \
    || fail "no note of the scheduled shutdown"
has "$TEST_ROOT/out.23" 'WakeTime=0700 has no effect: this system cannot be woken' \
    || fail "WakeTime not reported as without effect"
has "$TEST_ROOT/out.23" 'WakeAlarm ---' && fail "a wake alarm on Windows"
echo "rehearsal with days and notice: ok"
