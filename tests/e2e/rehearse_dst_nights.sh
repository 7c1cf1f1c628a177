#!/usr/bin/env bash
# The rehearsal on the nights the clocks change, in two time zones: its steps' local times are
# the zone's, so a window at a time the night skips does not open and one at a time the night
# shows twice opens once. Each row: zone, start, ShutdownTime, ShudownRange, steps, and the local
# times of the shutdown decisions.
source "$(dirname "$0")/lib/e2e.bash"

for zone in Europe/Berlin America/New_York; do
    [ -r "/usr/share/zoneinfo/$zone" ] || skip "no tzdata for $zone"
done

while IFS='|' read -r zone start time range steps expected; do
    [ -n "$zone" ] || continue
    printf '%s\n' '[Settings]' ShutdownTrigger=1 "ShutdownTime=$time" "ShudownRange=$range" \
        StartTime=800 > "$WORK/vespera.ini"
    TZ=$zone rehearse --ini "$WORK/vespera.ini" --start "$start" --speed 6000 --steps "$steps"
    got=$({ grep -F 'Mode=[1→9]' "$WORK/out" || true; } | awk '{ printf "%s ", substr($2, 1, 5) }')
    [ "$got" = "$expected" ] \
        || fail "$zone from $start, ShutdownTime=$time ShudownRange=$range: decisions at" \
            "'$got', not '$expected'"
    expect_no_power_call
done <<'ROWS'
Europe/Berlin|2027-03-28 01:50|0230|3|40|
Europe/Berlin|2027-03-28 00:50|0230|60|140|03:00 
Europe/Berlin|2027-10-31 01:50|0230|3|130|02:30 
Europe/Berlin|2027-10-31 01:50|0259|3|130|02:59 
America/New_York|2027-03-14 01:50|0230|3|40|
America/New_York|2027-11-07 00:50|0130|3|130|01:30 
ROWS

# The skipped hour has no step at all: from 01:59 the next step is at 03:00.
printf '%s\n' '[Settings]' ShutdownDay=40 > "$WORK/vespera.ini"
TZ=Europe/Berlin rehearse --ini "$WORK/vespera.ini" --start "2027-03-28 01:58" --speed 6000 \
    --steps 3
stamps=$({ grep -F 'LapTime=' "$WORK/out" || true; } | awk '{ printf "%s ", substr($2, 1, 5) }')
[ "$stamps" = "01:59 03:00 03:01 " ] || fail "the steps' local times are '$stamps'"
echo "ok"
