#!/usr/bin/env bash
# Trigger 2: 127.0.0.1 answers, so the window starts an extension instead of a shutdown; the
# extension is abandoned without a shutdown when working hours begin.
source "$(dirname "$0")/lib/e2e.bash"

if [ "$(id -u)" -eq 0 ]; then
    # A network of its own: a raw socket sees every ICMP message of its network, and other tests'
    # pings on the shared loopback would fail the exchanges of this one.
    rehearse_prefix=(unshare --net -- sh -c 'ip link set lo up && exec "$0" "$@"')
else
    read -r low high < /proc/sys/net/ipv4/ping_group_range
    gid=$(id -g)
    if [ "$gid" -lt "$low" ] || [ "$gid" -gt "$high" ]; then
        skip "pinging needs root or a group in net.ipv4.ping_group_range"
    fi
fi

write_evening "$WORK/vespera.ini"
rehearse --ini "$WORK/vespera.ini" --start "2026-12-22 22:55" --speed 3000 --steps 25

expect_between "the extension" "$(time_of 'Mode=[1→2]')" 2300 2302
[ "$(count_of '[127.0.0.1] Power ON!')" -ge 3 ] || fail "the host's answers were not seen"
expect_between "the extension abandoned" "$(time_of 'Mode=[2→1]')" 2310 2312
[ "$(count_of 'ShutdownProc(')" -eq 0 ] || fail "a shutdown under a live client"
[ "$(count_of 'Mode=[2→9]')" -eq 0 ] || fail "the extension ended in a shutdown"
if grep -q -F 'would ask the system' "$WORK/err"; then fail "a shutdown was noted"; fi
expect_no_power_call
expect_clean_end
echo "ok"
