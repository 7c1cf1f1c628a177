# LinkProbe of vespera-rehearse.exe under Wine, in network namespaces of the test's own: a client
# behind a veth pair whose nftables rules drop echo requests. Without LinkProbe it is not seen;
# with it, the probe asks it at the link layer through iphlpapi. Wine gives no ResolveIpNetEntry2,
# so the probe falls back on SendARP; Wine's SendARP (and DeleteIpNetEntry) are stubs that answer
# ERROR_NOT_SUPPORTED, and then the pass must not take the client for gone: it holds the machine
# up and says that it could not ask.
# What Wine cannot show: ResolveIpNetEntry2 (IPv4 and IPv6 alike) and a fresh ARP answer read
# from Windows' own neighbour table; the Linux integration tests show the answers and the
# neighbour entries that must not count on the shared core.
if [ -z "${VESPERA_LINK_NS:-}" ]; then
    if [ "$(id -u)" != 0 ] || ! command -v ip > /dev/null || ! command -v nft > /dev/null; then
        echo "link probe: skipped (needs root, ip and nft for network namespaces)"
        exit 0
    fi
    probe="vsp-winlink-$$"
    client="vsp-winlinkc-$$"
    ip netns add "$probe" || { echo "FAIL: no namespace" >&2; exit 1; }
    ip netns add "$client"
    ip -n "$probe" link set lo up
    ip -n "$probe" link add vp0 type veth peer name vc0 netns "$client"
    ip -n "$probe" addr add 198.18.0.1/24 dev vp0
    ip -n "$client" addr add 198.18.0.2/24 dev vc0
    ip -n "$probe" link set vp0 up
    ip -n "$client" link set vc0 up
    ip netns exec "$client" nft add table inet vsp
    ip netns exec "$client" nft add chain inet vsp in '{ type filter hook input priority 0; }'
    ip netns exec "$client" nft add rule inet vsp in icmp type echo-request drop
    status=0
    VESPERA_LINK_NS=$probe ip netns exec "$probe" bash "$0" || status=$?
    ip netns del "$client"
    ip netns del "$probe"
    exit "$status"
fi

source "$(dirname "$0")/wine_prefix.bash"
[ -f "$APP_DIR/vespera-rehearse.exe" ] || fail "no vespera-rehearse.exe in the build"

evening=(ShutdownTrigger=3 ShutdownKind=2 ShutdownTime=2300 ShudownRange=1 CheckCycle=1
         SocketTimeout=500 HostName03=198.18.0.2)
rehearse() {
    local status=0
    wine 'C:\vespera\vespera-rehearse.exe' --ini 'C:\vespera\vespera.ini' \
        --start "2026-12-22 12:00" --speed 6000 --steps 2 > "$TEST_ROOT/out" 2> "$TEST_ROOT/err" \
        || status=$?
    [ "$status" = 0 ] || fail "the rehearsal ended with $status: $(cat "$TEST_ROOT/err")"
    tr -d '\r' < "$TEST_ROOT/out"
}

write_ini "${evening[@]}"
out=$(rehearse)
grep -qF -- '--- All hosts power OFF!' <<< "$out" || fail "without LinkProbe the client was seen: $out"

write_ini "${evening[@]}" LinkProbe=1
out=$(rehearse)
grep -qF 'LinkProbe=1' <<< "$out" || fail "the settings lines do not show LinkProbe=1: $out"
if grep -qF -- '--- [198.18.0.2] Power ON! (answered at the link layer, not the echo)' <<< "$out"; then
    echo "link probe: this Wine answered at the link layer"
else
    grep -qF -- '--- [198.18.0.2] not asked at the link layer' <<< "$out" \
        || fail "the client was neither seen nor told as not asked: $out"
    ! grep -qF -- '--- All hosts power OFF!' <<< "$out" || fail "a client not asked was taken for gone: $out"
    echo "note: this Wine's SendARP gives no answer; the client was held as not asked"
fi
echo "link probe: ok"
