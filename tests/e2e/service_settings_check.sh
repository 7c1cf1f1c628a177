#!/usr/bin/env bash
# The settings check on real files and processes: -Check on a sound file (the README's example,
# and the same with a byte-order mark), on a file with problems, on a missing and an unreadable
# file, with its exit codes and nothing written; the warnings of a real start-up; help and version
# of both programs starting nothing.
source "$(dirname "$0")/lib/e2e.bash"
INI="$APP_DIR/vespera.ini"

# Runs -Check in one of its spellings; sets $status and leaves the output in $WORK/check.
check() {
    status=0
    timeout 30 "$APP" "$@" > "$WORK/check" 2> "$WORK/check.err" || status=$?
}

# The README's example settings file passes with no problem.
sed -n '/^```ini$/,/^```$/p' "$VESPERA_SOURCE_DIR/README.md" | sed '1d;$d' > "$INI"
grep -q '^\[Settings\]' "$INI" || fail "no example settings file in the README"
check -Check
[ "$status" = 0 ] || fail "README example: exit $status; $(cat "$WORK/check")"
grep -qxF 'Problems:' "$WORK/check" && grep -qxF '  none' "$WORK/check" \
    || fail "README example: problems: $(cat "$WORK/check")"
grep -q '^Schedule: ' "$WORK/check" || fail "no schedule: $(cat "$WORK/check")"
[ "$(grep -cE '^  20[0-9]{2}-[01][0-9]-[0-3][0-9] (Sun|Mon|Tue|Wed|Thu|Fri|Sat) 22:00-22:03' \
    "$WORK/check")" = 3 ] || fail "not three windows at 22:00: $(cat "$WORK/check")"

# A byte-order mark in front, as Windows editors save: the same settings, no problem.
{ printf '\xEF\xBB\xBF'; sed 's/$/\r/' "$INI"; } > "$WORK/marked.ini" \
    && mv "$WORK/marked.ini" "$INI"
for spelling in --check /CHECK -check; do
    check "$spelling"
    [ "$status" = 0 ] || fail "$spelling on the marked file: exit $status; $(cat "$WORK/check")"
    grep -qF '  ShutdownTime=2200～2203' "$WORK/check" \
        || fail "marked file not read: $(cat "$WORK/check")"
done

# Problems: each named, exit 1; the values as read.
printf '%s\n' '[Settings]' ShutdownTime=22:00 ShutdownTimee=2200 HostName60=pc \
    SocketTimeout=99999999999 ShutdownRange=10 > "$INI"
check -Check
[ "$status" = 1 ] || fail "bad file: exit $status"
for line in '  ShutdownTime=0022～0032' '  SocketTimeout=1000' \
    '  Unknown key ShutdownTimee is not read; the nearest known key is ShutdownTime (line 3)' \
    '  HostName60 is not read: the slots run from HostName00 to HostName49 (line 4)' \
    '  ShutdownTime=22:00 is not HHMM: it reads as 0022; write the time without its colon (line 2)' \
    '  SocketTimeout=99999999999 is beyond the 32-bit range: it reads as its default 1000 (line 5)' \
    'Hold: no power off until the settings file is mended and the service restarted; the first problem: HostName60 is not read: the slots run from HostName00 to HostName49 (line 4)'; do
    grep -qxF -- "$line" "$WORK/check" || fail "bad file: no line '$line': $(cat "$WORK/check")"
done

# No file, and a file that cannot be read: exit 2.
rm "$INI"
check -Check
[ "$status" = 2 ] || fail "missing file: exit $status"
grep -qxF "  No settings file $INI: every setting takes its default" "$WORK/check" \
    || fail "missing file: $(cat "$WORK/check")"
mkdir "$INI"
check -Check
[ "$status" = 2 ] || fail "unreadable file: exit $status"
grep -qF "cannot be read (error 5)" "$WORK/check" || fail "unreadable file: $(cat "$WORK/check")"
rmdir "$INI"

# The check changed nothing: no log, no registry, no unit, no service manager call.
[ "$(ls -A "$APP_DIR")" = vespera ] || fail "-Check left files: $(ls -A "$APP_DIR")"
[ -z "$(ls -A "$VESPERA_REGISTRY_DIR")" ] || fail "-Check wrote to the registry"
[ ! -e "$SYSTEMCTL_CALLS" ] || fail "-Check called systemctl"

# Help and version: exit 0, their text, and nothing started, on a registered machine.
if [ "$(id -u)" -eq 0 ]; then
    "$APP" -RegServer > /dev/null 2>&1 || fail "-RegServer ended with $?"
fi
printf '[Settings]\nLogging=1\n' > "$INI"
for switch in --help -h '-?' '/?' --version -Version; do
    status=0
    timeout 10 "$APP" "$switch" > "$WORK/out" 2>&1 || status=$?
    [ "$status" = 0 ] || fail "$switch: exit $status"
    case $switch in
        *ersion) [ "$(cat "$WORK/out")" = "Vespera 1.4.3.0" ] \
                     || fail "$switch: $(cat "$WORK/out")" ;;
        *) grep -q -- '-Check' "$WORK/out" && grep -q '^Usage: vespera ' "$WORK/out" \
               || fail "$switch: $(cat "$WORK/out")" ;;
    esac
    [ ! -e "$APP_DIR/vespera.log" ] || fail "$switch started the scheduler"
done
cp "$VESPERA_BUILD_DIR/vespera-rehearse" "$APP_DIR/"
for switch in --help -h '-?' '/?' --version -Version; do
    status=0
    timeout 10 "$APP_DIR/vespera-rehearse" "$switch" > "$WORK/out" 2> "$WORK/err" || status=$?
    [ "$status" = 0 ] || fail "rehearse $switch: exit $status"
    case $switch in
        *ersion) [ "$(cat "$WORK/out")" = "vespera-rehearse 1.4.3.0" ] \
                     || fail "rehearse $switch: $(cat "$WORK/out")" ;;
        *) grep -q '^Usage: vespera-rehearse' "$WORK/out" \
               || fail "rehearse $switch: $(cat "$WORK/out")" ;;
    esac
    [ ! -s "$WORK/err" ] || fail "rehearse $switch started a rehearsal: $(cat "$WORK/err")"
done
rm "$APP_DIR/vespera-rehearse"

# A real start-up: one WRN line per problem after the settings lines, although the threshold
# (4) keeps every other line out, and the warning on standard output in a direct run.
if [ "$(id -u)" -eq 0 ]; then
    printf '%s\n' '[Settings]' Logging=4 ShutdownDay=31 ShutdownTime=300 ShutdownTimee=2200 \
        HostName60=pc > "$INI"
    timeout 30 "$APP" > "$WORK/out" 2> "$WORK/err" &
    BACKGROUND_PIDS+=($!)
    wait_for_text "$WORK/out" 15 "Service started" \
        || fail "no direct run: $(cat "$WORK/out" "$WORK/err")"
    kill "${BACKGROUND_PIDS[-1]}"
    sed 's/^[0-9. :]*-\(...\)- [^:]*: */\1 /' "$APP_DIR/vespera.log" > "$WORK/log"
    expected='WRN Unknown key ShutdownTimee is not read; the nearest known key is ShutdownTime (line 5)
WRN HostName60 is not read: the slots run from HostName00 to HostName49 (line 6)
WRN Hold: no power off until the settings file is mended and the service restarted; the first problem: HostName60 is not read: the slots run from HostName00 to HostName49 (line 6)'
    [ "$(cat "$WORK/log")" = "$expected" ] || fail "start-up log: $(cat "$APP_DIR/vespera.log")"
    warning="Settings: 2 problems, the first: Unknown key ShutdownTimee is not read;"
    warning+=" the nearest known key is ShutdownTime (line 5) (file $INI)"
    [ "$(head -n 1 "$WORK/out")" = "$warning" ] \
        || fail "start-up warning: $(cat "$WORK/out")"
    # No file at all: the warning still shows, though no log is kept.
    rm "$INI" "$APP_DIR/vespera.log"
    timeout 30 "$APP" > "$WORK/out2" 2> "$WORK/err2" &
    BACKGROUND_PIDS+=($!)
    wait_for_text "$WORK/out2" 15 "Service started" || fail "no direct run without a file"
    kill "${BACKGROUND_PIDS[-1]}"
    warning="Settings: 1 problem, the first: No settings file $INI:"
    warning+=" every setting takes its default (file $INI)"
    grep -qxF "$warning" "$WORK/out2" \
        || fail "missing-file warning: $(cat "$WORK/out2")"
fi
echo "PASS"
