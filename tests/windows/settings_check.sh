# The settings file under Wine as the service reads it: a file that begins with a UTF-8
# byte-order mark keeps its [Settings] section, in -Check and at a real start-up; integers that
# are not numbers or do not fit 32 bits read their defaults; help and version start nothing.
source "$(dirname "$0")/wine_prefix.bash"

# Runs the service's executable with the arguments; sets $status, output in $TEST_ROOT/out.txt.
run_exe() {
    status=0
    wine_run "$@" > "$TEST_ROOT/out.txt" || status=$?
    tr -d '\r' < "$TEST_ROOT/out.txt" > "$TEST_ROOT/out"
}
has_line() { LC_ALL=C grep -qaxF -- "$1" "$TEST_ROOT/out"; }

# The byte-order-marked file, in the Windows form.
{ printf '\xEF\xBB\xBF'; write_ini Logging=2 ShutdownDay=31 ShutdownTime=2200 StartTime=700 \
    ProcName00=Backup.EXE; cat "$INI_FILE"; } > "$TEST_ROOT/marked.ini"
mv "$TEST_ROOT/marked.ini" "$INI_FILE"
tilde=$(printf '～' | iconv -f UTF-8 -t CP932)
run_exe "$EXE" -Check
[ "$status" = 0 ] || fail "-Check of the marked file ended with $status: $(cat "$TEST_ROOT/out")"
for line in "  ShutdownTime=2200${tilde}2203" '  StartTime=0700' '  ProcName00=[backup.exe]' \
    'Problems:' '  none'; do
    has_line "$line" \
        || fail "-Check of the marked file: no line '$line': $(cat -A "$TEST_ROOT/out")"
done

# The same file at a real start-up: the settings lines in the log.
run_exe "$EXE" -RegServer
[ "$status" = 0 ] || fail "-RegServer ended with $status"
wine_run "$EXE" > "$TEST_ROOT/run.txt" &
runner=$!
wait_log "Message Loop --- Start" 30
log_has "ShutdownTime=2200$(sjis_pattern '～')2203" \
    || fail "the marked file's ShutdownTime is not in the log"
log_has 'StartTime=0700' || fail "the marked file's StartTime is not in the log"
LC_ALL=C grep -qa -- '-WRN-' "$LOG_FILE" && fail "warnings for a sound file: $(cat "$LOG_FILE")"
wineserver -k
wait "$runner" 2>/dev/null || true
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1

# Integers that do not read as numbers take their defaults, and the check says so.
write_ini StartTime=abc SocketTimeout=99999999999 ShutdownTime=22:00
run_exe "$EXE" /check
[ "$status" = 1 ] || fail "-Check with problems ended with $status: $(cat "$TEST_ROOT/out")"
for line in '  StartTime=0800' '  SocketTimeout=1000' "  ShutdownTime=0022${tilde}0025" \
    '  StartTime=abc is not a number: it reads as its default 800 (line 2)' \
    '  SocketTimeout=99999999999 is beyond the 32-bit range: it reads as its default 1000 (line 3)' \
    '  ShutdownTime=22:00 is not HHMM: it reads as 0022; write the time without its colon (line 4)'; do
    has_line "$line" || fail "-Check with problems: no line '$line': $(cat -A "$TEST_ROOT/out")"
done
rm "$INI_FILE"
run_exe "$EXE" --check
[ "$status" = 2 ] || fail "-Check without a file ended with $status"
has_line '  No settings file C:\vespera\vespera.ini: every setting takes its default' \
    || fail "-Check without a file: $(cat "$TEST_ROOT/out")"

# Help and version on the registered machine: their text, exit 0, no scheduler.
rm -f "$LOG_FILE"
write_ini Logging=1
usage='Usage: vespera [-Service | -RegServer | -UnregServer | -Check | -Help | -Version]'
for switch in --help -h '-?' '/?' --version -Version; do
    run_exe "$EXE" "$switch"
    [ "$status" = 0 ] || fail "$switch ended with $status"
    case $switch in
        *ersion) [ "$(cat "$TEST_ROOT/out")" = "Vespera 1.4.3.0" ] \
                     || fail "$switch: $(cat "$TEST_ROOT/out")" ;;
        *) has_line "$usage" \
               || fail "$switch: $(cat "$TEST_ROOT/out")" ;;
    esac
    [ ! -e "$LOG_FILE" ] || fail "$switch started the scheduler"
    run_exe 'C:\vespera\vespera-rehearse.exe' "$switch"
    [ "$status" = 0 ] || fail "rehearse $switch ended with $status"
    case $switch in
        *ersion) [ "$(cat "$TEST_ROOT/out")" = "vespera-rehearse 1.4.3.0" ] \
                     || fail "rehearse $switch: $(cat "$TEST_ROOT/out")" ;;
        *) grep -q '^Usage: vespera-rehearse' "$TEST_ROOT/out" \
               || fail "rehearse $switch: $(cat "$TEST_ROOT/out")" ;;
    esac
done
echo "settings check: ok"
