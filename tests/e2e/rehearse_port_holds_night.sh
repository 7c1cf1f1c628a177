#!/usr/bin/env bash
# ListenPort: a TCP connection from another host to a listed port holds the night up, and one
# from this machine itself (loopback) does not. The other host is a network namespace that the
# test makes, joined to the rehearsal's own namespace by a veth pair; both are removed at the end.
source "$(dirname "$0")/lib/e2e.bash"
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: this test needs root (network namespaces)"
    exit 0
fi
command -v python3 > /dev/null || fail "python3 is missing"

probe_ns=vsp-port-probe-$$ host_ns=vsp-port-host-$$
remove_namespaces() {
    ip netns del "$probe_ns" 2>/dev/null || true
    ip netns del "$host_ns" 2>/dev/null || true
}
trap 'cleanup; remove_namespaces' EXIT
ip netns add "$probe_ns" && ip netns add "$host_ns" || fail "no namespaces"
ip -n "$probe_ns" link set lo up
ip -n "$host_ns" link set lo up
ip -n "$probe_ns" link add vp0 type veth peer name vh0 netns "$host_ns"
ip -n "$probe_ns" addr add 198.18.1.1/24 dev vp0
ip -n "$host_ns" addr add 198.18.1.2/24 dev vh0
ip -n "$probe_ns" link set vp0 up
ip -n "$host_ns" link set vh0 up

# A listener on port 2222 of the rehearsal's namespace that keeps every connection open.
ip netns exec "$probe_ns" timeout 120 python3 -c '
import socket, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("0.0.0.0", 2222)); s.listen(8); kept = []
open("'"$WORK"'/listening", "w").write("ready\n")
while True: kept.append(s.accept())' &
BACKGROUND_PIDS+=($!)
wait_for_text "$WORK/listening" 10 ready || fail "no listener"

# connect NAMESPACE ADDRESS: a client that stays connected until the test ends.
connect() {
    rm -f "$WORK/connected"
    ip netns exec "$1" timeout 120 python3 -c '
import socket, time
c = socket.create_connection(("'"$2"'", 2222))
open("'"$WORK"'/connected", "w").close()
time.sleep(120)' &
    BACKGROUND_PIDS+=($!)
    for _ in $(seq 100); do [ -e "$WORK/connected" ] && return 0; sleep 0.1; done
    fail "no connection from $1 to $2"
}

printf '%s\n' '[Settings]' ShutdownTrigger=1 ShutdownKind=2 ShutdownTime=2300 ShudownRange=3 \
    StartTime=800 ListenPort00=2222 > "$WORK/vespera.ini"
rehearse_prefix=(ip netns exec "$probe_ns")

# From this machine itself: the night goes to its shutdown.
connect "$probe_ns" 127.0.0.1
rehearse --ini "$WORK/vespera.ini" --start "2026-12-22 22:55" --speed 3000 --steps 12
[ "$(count_of 'Connected from')" -eq 0 ] || fail "a loopback connection counted"
expect_between "the shutdown step" "$(time_of 'ShutdownProc(2)!!!')" 2300 2302
expect_clean_end

# From the other host: the connection holds the night up, named by port and peer.
connect "$host_ns" 198.18.1.1
rehearse --ini "$WORK/vespera.ini" --start "2026-12-22 22:55" --speed 3000 --steps 12
[ "$(count_of '[2222] Connected from 198.18.1.2:')" -ge 1 ] || fail "the connection was not seen"
[ "$(count_of 'ShutdownProc(')" -eq 0 ] || fail "a shutdown under a connection"
expect_between "the extension" "$(time_of 'Mode=[1→2]')" 2300 2302
expect_clean_end
expect_no_power_call
echo "ok"
