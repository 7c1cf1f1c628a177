# The host probe of vespera-rehearse.exe under Wine, in a network namespace of the test's own:
# 127.0.0.1 answers (the raw socket, getaddrinfo, the one-time-out pass and its reply matching)
# and ::1 where Wine gives an ICMPv6 socket; then, with the namespace answering no echo request,
# 50 silent hosts give "All hosts power OFF!". What Wine cannot show here: the service
# stop interrupting a pass (a pass comes only with the first tick, a minute into a service run;
# the Linux end-to-end test shows it on the shared core) and replies from other senders, which
# need a second machine or a forger on the Windows side.
if [ -z "${VESPERA_HOST_NS:-}" ]; then
    if [ "$(id -u)" != 0 ] || ! command -v ip > /dev/null; then
        echo "SKIP: host probe: needs root and ip for a network namespace"
        exit 77  # a skip to scripts/test.d/50-windows, not a pass
    fi
    ns="vsp-winhost-$$"
    ip netns add "$ns" || { echo "FAIL: no namespace" >&2; exit 1; }
    ip -n "$ns" link set lo up
    status=0
    VESPERA_HOST_NS=$ns ip netns exec "$ns" bash "$0" || status=$?
    ip netns del "$ns"
    exit "$status"
fi

source "$(dirname "$0")/wine_prefix.bash"
[ -f "$APP_DIR/vespera-rehearse.exe" ] || fail "no vespera-rehearse.exe in the build"

# Outside the window under trigger 3 every step pings the clients.
evening=(ShutdownTrigger=3 ShutdownKind=2 ShutdownTime=2300 ShudownRange=1 CheckCycle=1
         SocketTimeout=500)
rehearse() {
    local status=0
    wine 'C:\vespera\vespera-rehearse.exe' --ini 'C:\vespera\vespera.ini' \
        --start "2026-12-22 12:00" --speed 6000 --steps 2 > "$TEST_ROOT/out" 2> "$TEST_ROOT/err" \
        || status=$?
    [ "$status" = 0 ] || fail "the rehearsal ended with $status: $(cat "$TEST_ROOT/err")"
    tr -d '\r' < "$TEST_ROOT/out"
}

write_ini "${evening[@]}" "HostName03=127.0.0.1"
out=$(rehearse)
grep -qF -- "--- [127.0.0.1] Power ON!" <<< "$out" || fail "127.0.0.1 was not seen: $out"
! grep -qF 'Error ---' <<< "$out" || fail "an error line for 127.0.0.1: $out"

# Wine refuses raw ICMPv6 sockets (WSAEPROTONOSUPPORT), which Windows gives an administrator:
# there the probe must tell it by the sendto line of the IPv6 host, and see ::1 where it can.
write_ini "${evening[@]}" "HostName03=::1"
out=$(rehearse)
if ! grep -qF -- "--- [::1] Power ON!" <<< "$out"; then
    grep -qF -- "Error --- sendto(); function error! host=[::1]" <<< "$out" \
        || fail "::1 was neither seen nor told as unreachable: $out"
    echo "note: this Wine has no raw ICMPv6 socket; ::1 was told by its sendto line"
fi

sysctl -q -w net.ipv4.icmp_echo_ignore_all=1 net.ipv6.icmp.echo_ignore_all=1
silent=()
for ((i = 0; i < 50; i++)); do silent+=("$(printf 'HostName%02d=127.0.0.%d' "$i" $((i + 1)))"); done
write_ini "${evening[@]}" "${silent[@]}"
out=$(rehearse)
[ "$(grep -cF -- '--- All hosts power OFF!' <<< "$out")" -ge 1 ] || fail "silent hosts: $out"
! grep -qF 'Power ON!' <<< "$out" || fail "a silent host was seen: $out"
! grep -qF 'Error ---' <<< "$out" || fail "an error line with silent hosts: $out"
echo "host probe: ok"
