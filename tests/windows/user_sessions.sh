# UserIdleMinutes under Wine: the rehearsal loads wtsapi32.dll from the system directory and asks
# for the sessions at every step, as the service does. Wine's WTSEnumerateSessionsA answers with
# success and no session at all, so what this shows is the Windows side's plumbing: the calls are
# found, the empty list is read as no one at the machine ("All user sessions idle!" at each step),
# the settings line is logged, and the night shuts down; without the key nothing is asked. What it
# cannot show, for want of sessions under Wine: a session with recent input holding the night up,
# an idle one, WTSQuerySessionInformationA's LastInputTime, and Remote Desktop sessions; the
# decision itself is covered by the unit tests and, on Linux, under a real logind.
source "$(dirname "$0")/wine_prefix.bash"
[ -f "$APP_DIR/vespera-rehearse.exe" ] || fail "no vespera-rehearse.exe in the build"

night=(ShutdownTrigger=1 ShutdownKind=2 ShutdownTime=2300 ShudownRange=3 StartTime=800)
rehearse() {
    local status=0
    wine 'C:\vespera\vespera-rehearse.exe' --ini 'C:\vespera\vespera.ini' \
        --start "2026-12-22 22:55" --speed 3000 --steps 12 \
        > "$TEST_ROOT/out" 2> "$TEST_ROOT/err" || status=$?
    [ "$status" = 0 ] || fail "the rehearsal ended with $status: $(cat "$TEST_ROOT/err")"
    tr -d '\r' < "$TEST_ROOT/out" > "$TEST_ROOT/lines"
}

write_ini UserIdleMinutes=10 "${night[@]}"
rehearse
grep -aq 'UserIdleMinutes=10' "$TEST_ROOT/lines" || fail "no settings line of the key"
steps=$(grep -ac 'All user sessions idle!' "$TEST_ROOT/lines" || true)
[ "$steps" -ge 2 ] || fail "the sessions were asked at $steps steps: $(tail -n 20 "$TEST_ROOT/lines")"
! grep -aq 'sessions cannot be asked' "$TEST_ROOT/lines" || fail "wtsapi32's calls were not found"
grep -aqF 'ShutdownProc(2)!!!' "$TEST_ROOT/lines" || fail "no shutdown with no session"

write_ini "${night[@]}"
rehearse
! grep -aq 'UserIdleMinutes\|user sessions' "$TEST_ROOT/lines" || fail "asked without the key"
grep -aqF 'ShutdownProc(2)!!!' "$TEST_ROOT/lines" || fail "no shutdown without the key"
echo ok
