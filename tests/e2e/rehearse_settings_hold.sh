#!/usr/bin/env bash
# The same night as the trigger-1 rehearsal, in files whose listed program can never be found: each
# rehearsed night runs and probes as usual but asks the system for nothing, and says why at the
# refused step. The sound file beside them still shuts down, so the hold is what keeps it on.
# The files end their lines in CR alone, as some editors save them, and lie in a folder of their
# own, away from the service's: the hold names the file given, the one that was read.
source "$(dirname "$0")/lib/e2e.bash"

given=$WORK/given/night.ini
mkdir -p "$WORK/given"
night() {
    printf '%s\r' '[Settings]' ShutdownTrigger=1 ShutdownKind=2 ShutdownTime=2300 ShudownRange=3 \
        StartTime=800 "$1" > "$given"
    rehearse --ini "$given" --start "2026-12-22 22:50" --speed 3000 --steps 16
}

for line in 'ProcName00=backup.exe ; nightly' 'ProcName00 backup.exe' 'ProcNam00=backup.exe' \
    'ProcName00=a.exe,b.exe'; do
    night "$line"
    expect_between "the shutdown decision ($line)" "$(time_of 'Mode=[1→9]')" 2300 2302
    grep -q -F 'Shutdown refused: the settings file may hide use: ' "$WORK/out" \
        || fail "no refusal logged for '$line': $(tail -n 5 "$WORK/out")"
    ! grep -q -F 'would ask the system' "$WORK/err" || fail "'$line': the system was asked"
    grep -q -F "(file $given)" "$WORK/err" \
        || fail "'$line': the hold does not name $given: $(grep -F 'Hold:' "$WORK/err")"
    expect_no_power_call
done

night 'ProcName00=backup.exe'
grep -q -F 'would ask the system: systemctl poweroff' "$WORK/err" || fail "the sound file held"
echo "ok"
