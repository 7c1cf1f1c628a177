# The load probe under Wine: vespera-rehearse.exe reads the interfaces through GetIfTable2 and the
# processors through GetSystemTimes, and each look measures over the real seconds since the one
# before. Wine answers both calls with the host's own figures; what it cannot show is a Windows
# interface table (its rows stand for the Linux host's links), so the test asks only that each
# look measures, not what it finds.
source "$(dirname "$0")/wine_prefix.bash"
[ -f "$APP_DIR/vespera-rehearse.exe" ] || fail "no vespera-rehearse.exe in the build"

# A limit the network never reaches, so that the processors are asked as well.
write_ini ShutdownTrigger=1 ShutdownTime=2300 ShudownRange=3 StartTime=800 WaitTime=60 \
    TrafficKBps=10000000 CpuPercent=99
status=0
wine 'C:\vespera\vespera-rehearse.exe' --ini 'C:\vespera\vespera.ini' \
    --start "2026-12-22 22:58" --speed 60 --steps 8 > "$TEST_ROOT/out" 2> "$TEST_ROOT/err" \
    || status=$?
[ "$status" = 0 ] || fail "the rehearsal ended with $status: $(cat "$TEST_ROOT/err")"
out=$(tr -d '\r' < "$TEST_ROOT/out")
grep -qF 'TrafficKBps=10000000' <<< "$out" || fail "no TrafficKBps settings line"
grep -qF 'CpuPercent=99' <<< "$out" || fail "no CpuPercent settings line"
grep -qE '\[Traffic\] [0-9]+ kB/s over [0-9]+ s \(TrafficKBps=10000000\)$' <<< "$out" \
    || fail "no look measured the traffic: $(grep -F '[Traffic]' <<< "$out" | head -n 3)"
grep -qE '\[CPU\] [0-9]+% busy over [0-9]+ s \(CpuPercent=99\)' <<< "$out" \
    || fail "no look measured the processors: $(grep -F '[CPU]' <<< "$out" | head -n 3)"
if grep -qF 'load counters cannot be read' <<< "$out"; then
    fail "the counters could not be read: $(grep -F 'load counters' <<< "$out")"
fi
echo "load probe: ok"
