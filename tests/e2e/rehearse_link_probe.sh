#!/usr/bin/env bash
# Trigger 2 with a client whose firewall drops echo requests, behind a veth pair in network
# namespaces of the test's own: without LinkProbe the evening ends in a shutdown; with
# LinkProbe=1 the rehearsal's real probe asks the client at the link layer at every step, and the
# client's answers there hold the shutdown off as an extension.
source "$(dirname "$0")/lib/e2e.bash"

if [ "$(id -u)" -ne 0 ] || ! command -v nft > /dev/null; then
    echo "skipped: needs root and nft for network namespaces and packet sockets"
    exit 0
fi
probe="vsp-e2elink-$$"
client="vsp-e2elinkc-$$"
end_namespaces() { ip netns del "$client" 2>/dev/null || true; ip netns del "$probe" 2>/dev/null || true; }
trap 'end_namespaces; cleanup' EXIT
ip netns add "$probe" && ip netns add "$client" || fail "no namespaces"
ip -n "$probe" link set lo up
ip -n "$probe" link add vp0 type veth peer name vc0 netns "$client"
ip -n "$probe" addr add 198.18.0.1/24 dev vp0
ip -n "$client" addr add 198.18.0.2/24 dev vc0
ip -n "$probe" link set vp0 up
ip -n "$client" link set vc0 up
ip netns exec "$client" nft add table inet vsp
ip netns exec "$client" nft add chain inet vsp in '{ type filter hook input priority 0; }'
ip netns exec "$client" nft add rule inet vsp in icmp type echo-request drop
rehearse_prefix=(ip netns exec "$probe")

evening() {
    printf '%s\n' '[Settings]' ShutdownTrigger=2 ShutdownTime=2300 ShudownRange=3 StartTime=2310 \
        CheckCycle=1 WaitTime=2 SocketTimeout=500 HostName00=198.18.0.2 "$@" > "$WORK/vespera.ini"
}

evening
rehearse --ini "$WORK/vespera.ini" --start "2026-12-22 22:58" --speed 3000 --steps 8
[ "$(count_of 'All hosts power OFF!')" -ge 1 ] || fail "the client was not asked"
[ "$(count_of 'Power ON!')" -eq 0 ] || fail "a client that drops pings was seen without LinkProbe"
[ "$(count_of 'ShutdownProc(')" -ge 1 ] || fail "no shutdown without a client"

evening LinkProbe=1
rehearse --ini "$WORK/vespera.ini" --start "2026-12-22 22:58" --speed 3000 --steps 8
grep -qF 'LinkProbe=1' "$WORK/out" || fail "the settings lines do not show LinkProbe=1"
[ "$(count_of '[198.18.0.2] Power ON! (answered at the link layer, not the echo)')" -ge 3 ] \
    || fail "the client's answers at the link layer were not seen"
expect_between "the extension" "$(time_of 'Mode=[1→2]')" 2300 2302
[ "$(count_of 'ShutdownProc(')" -eq 0 ] || fail "a shutdown under a client that answers ARP"
expect_no_power_call
expect_clean_end
echo "ok"
