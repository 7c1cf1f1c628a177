#!/usr/bin/env bash
# A rehearsal is a function of its settings and its start alone: the same two nights, rehearsed
# again and again at 600 and at 6000 times real speed on a machine kept busy, print the same
# bytes every time. One is a trigger-2 evening whose client 127.0.0.1 answers, so the window
# starts an extension that working hours end; the other a one-minute window whose only client
# is silent and costs its real time-out inside the step that decides the shutdown.
source "$(dirname "$0")/lib/e2e.bash"

if [ "$(id -u)" -ne 0 ]; then
    skip "this test needs root (network namespaces and raw sockets)"
fi

# The rehearsals run in a network of their own, joined by a veth pair to a second one that holds
# the silent host; a raw socket there sees no other test's pings.
probe_ns=vsp-same-p-$$
hosts_ns=vsp-same-h-$$
end_namespaces() {
    ip netns del "$probe_ns" 2>/dev/null || true
    ip netns del "$hosts_ns" 2>/dev/null || true
    cleanup
}
trap end_namespaces EXIT
silent=198.18.0.2
ip netns add "$probe_ns"
ip netns add "$hosts_ns"
ip -n "$probe_ns" link set lo up
ip -n "$probe_ns" link add vp0 type veth peer name vh0 netns "$hosts_ns"
ip -n "$probe_ns" addr add 198.18.0.1/24 dev vp0
ip -n "$probe_ns" link set vp0 up
ip -n "$hosts_ns" addr add "$silent/24" dev vh0
ip -n "$hosts_ns" link set vh0 up
ip netns exec "$hosts_ns" sysctl -qw net.ipv4.icmp_echo_ignore_all=1
rehearse_prefix=(ip netns exec "$probe_ns")

write_evening "$WORK/evening.ini" Logging=2
cat > "$WORK/night.ini" <<INI
[Settings]
ShutdownTrigger=2
ShutdownKind=2
ShutdownTime=2300
ShudownRange=1
StartTime=800
SocketTimeout=1000
HostName00=$silent
INI

# Busy processes, one a processor, for as long as the rehearsals run.
busy=()
for _ in $(seq "$(nproc)"); do
    sh -c 'while :; do :; done' &
    busy+=("$!")
    BACKGROUND_PIDS+=("$!")
done

runs=3
for night in evening night; do
    case $night in
        evening) start="2026-12-22 22:55"; steps=18 ;;
        night) start="2026-12-22 22:58"; steps=6 ;;
    esac
    for speed in 600 6000; do
        for run in $(seq "$runs"); do
            rehearse --ini "$WORK/$night.ini" --start "$start" --speed "$speed" --steps "$steps"
            cp "$WORK/out" "$WORK/$night-$speed-$run.out"
            cp "$WORK/err" "$WORK/$night-$speed-$run.err"
            cmp -s "$WORK/$night-600-1.out" "$WORK/out" \
                || fail "$night at speed $speed, run $run differs from the first run:
$(diff "$WORK/$night-600-1.out" "$WORK/out")"
        done
    done
done
kill "${busy[@]}"

# What the runs agree on is the night that was asked for.
cp "$WORK/evening-600-1.out" "$WORK/out"
cp "$WORK/evening-600-1.err" "$WORK/err"
expect_between "the extension" "$(time_of 'Mode=[1→2]')" 2300 2300
expect_between "the extension abandoned" "$(time_of 'Mode=[2→1]')" 2310 2310
[ "$(count_of '[127.0.0.1] Power ON!')" -ge 5 ] || fail "the client's answers were not seen"
[ "$(count_of 'ShutdownProc(')" -eq 0 ] || fail "a shutdown under a live client"
# The banner shows the Logging the file sets; the rehearsal still shows every level.
grep -q -F 'Logging=2' "$WORK/out" || fail "the banner does not show Logging=2"
grep -q -F -- '-DBG-' "$WORK/out" || fail "no step report at DBG"
grep -q -F 'Logging=2' "$WORK/err" || fail "standard error does not tell of the Logging setting"

cp "$WORK/night-600-1.out" "$WORK/out"
cp "$WORK/night-600-1.err" "$WORK/err"
# Once by the step that decides, once more by the shutdown step's last look.
[ "$(count_of 'All hosts power OFF!')" -eq 2 ] || fail "the silent host was not probed twice"
expect_between "the shutdown decision" "$(time_of 'Mode=[1→9]')" 2300 2300
[ "$(count_of 'ShutdownProc(2)!!!')" -eq 1 ] || fail "not one shutdown in the night"
# The silent host's real second shows in the step's stamps, as in the service's log.
grep -F 'Mode=[1→9]' "$WORK/out" | grep -q '^2026.12.22 23:00:01 ' \
    || fail "the decision is not stamped a time-out after 23:00"
expect_no_power_call
expect_clean_end
echo "ok"
