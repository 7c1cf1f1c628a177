#!/usr/bin/env bash
# A listed program that runs holds the shutdown off; once it has ended, the extension ends in one.
source "$(dirname "$0")/lib/e2e.bash"

name=vhold$$  # its own name: the same test may run beside this one
cp /bin/sleep "$WORK/$name"
cat > "$WORK/vespera.ini" <<INI
[Settings]
ShutdownTrigger=1
ShutdownTime=2300
ShudownRange=3
StartTime=800
CheckCycle=1
WaitTime=2
ProcName00=$name
INI
# At 600 times real speed a step is 100 ms: the program runs over the window's opening at 23:00
# (0.5 s in) and ends about 4 s in, some thirty-five steps later; a loaded machine may start the
# rehearsal late by a second or two without the program missing the window.
"$WORK/$name" 4 &
child=$!
BACKGROUND_PIDS+=("$child")
rehearse --ini "$WORK/vespera.ini" --start "2026-12-22 22:55" --speed 600 --steps 60
wait "$child" 2>/dev/null || true

expect_between "the extension" "$(time_of 'Mode=[1→2]')" 2300 2302
[ "$(count_of "[$name] Under execute!")" -ge 5 ] || fail "the program was not seen while it ran"
first_seen=$(time_of "[$name] Under execute!")
expect_between "first seen" "$first_seen" 2300 2302
decision=$(time_of 'Mode=[2→9]')
expect_between "the shutdown after the program ended" "$decision" 2308 2354
[ "$(awk -v d="$decision" '{ split($2, t, ":"); if (t[1] t[2] > d) print }' "$WORK/out" \
      | grep -c -F "Under execute!" || true)" -eq 0 ] \
    || fail "the program was seen after the shutdown"
grep -q -F 'All process stopped!' "$WORK/out" || fail "no line for the program's absence"
[ "$(count_of 'ShutdownProc(')" -eq 1 ] || fail "one shutdown"
grep -q -F 'would ask the system:' "$WORK/err" || fail "no note of the request"
expect_no_power_call
expect_clean_end
echo "ok"
