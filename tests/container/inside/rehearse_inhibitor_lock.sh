source /inside.bash
printf '%s\n' '[Settings]' ShutdownTrigger=1 ShutdownKind=2 ShutdownTime=2300 ShudownRange=3 \
    StartTime=800 > /tmp/rehearse.ini
rehearse() {
    /opt/vespera/vespera-rehearse --ini /tmp/rehearse.ini --start "2026-12-22 22:55" \
        --speed 3000 --steps 12 > /tmp/out 2> /tmp/err || fail "the rehearsal ended with $?"
}
locked() { systemd-inhibit --list --no-pager | grep -q 'nightly backup'; }

wait_until 60 busctl call org.freedesktop.login1 /org/freedesktop/login1 \
    org.freedesktop.login1.Manager ListInhibitors || fail "logind does not answer"
systemd-inhibit --what=shutdown --mode=block --who="nightly backup" --why="copying disks" \
    sleep 600 &
holder=$!
wait_until 30 locked || fail "the lock was not taken"
rehearse
grep -q '\[nightly backup\] Shutdown locked! pid=[0-9]* why=\[copying disks\]' /tmp/out \
    || fail "the lock is not named: $(tail -n 20 /tmp/out)"
! grep -q 'ShutdownProc(' /tmp/out || fail "a shutdown under the lock"
! grep -q 'would ask the system' /tmp/err || fail "a shutdown was noted under the lock"
grep -q 'Mode=\[1→2\]' /tmp/out || fail "the window was not held up"

kill "$holder"
wait "$holder" 2>/dev/null || true
wait_until 30 sh -c '! systemd-inhibit --list --no-pager | grep -q "nightly backup"' \
    || fail "the lock was not released"
rehearse
grep -q 'ShutdownProc(2)!!!' /tmp/out || fail "no shutdown once released: $(tail -n 20 /tmp/out)"
! grep -q 'Shutdown locked!' /tmp/out || fail "a lock after its release"
echo ok
