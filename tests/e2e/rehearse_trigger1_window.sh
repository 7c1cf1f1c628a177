#!/usr/bin/env bash
# Trigger 1 with no listed program: the rehearsed night shuts down in the window, and not before.
source "$(dirname "$0")/lib/e2e.bash"

cat > "$WORK/vespera.ini" <<'INI'
[Settings]
ShutdownTrigger=1
ShutdownKind=2
ShutdownTime=2300
ShudownRange=3
StartTime=800
INI
rehearse --ini "$WORK/vespera.ini" --start "2026-12-22 22:50" --speed 3000 --steps 24

expect_between "the shutdown decision" "$(time_of 'Mode=[1→9]')" 2300 2302
expect_between "the shutdown step" "$(time_of 'ShutdownProc(2)!!!')" 2300 2302
expect_between "the hold" "$(time_of 'Mode=[9→10]')" 2300 2302
[ "$(count_of 'ShutdownProc(')" -eq 1 ] || fail "one shutdown a night"
[ "$(count_of 'All process stopped!')" -eq 0 ] || fail "no program listed: nothing to enumerate"
# Before the window every step stays in standby.
before=$(awk '$2 < "23:00" && /Mode=\[/' "$WORK/out" \
    | grep -v -c -F -e 'Mode=[1]' -e 'Mode=[-1→1]' || true)
[ "$before" -eq 0 ] || fail "a mode other than standby before 23:00"
grep -q -F 'would ask the system: systemctl poweroff' "$WORK/err" || fail "no note of the request"
expect_no_power_call
expect_clean_end
echo "ok"
