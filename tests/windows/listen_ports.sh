# ListenPort under Wine: vespera-rehearse.exe reads the TCP table through GetExtendedTcpTable.
# The whole test runs in a network namespace of its own (Wine's prefix and server included),
# joined by a veth pair to a second namespace that stands for another host. A connection to the
# listed port from 127.0.0.1 is this machine's own and lets the night go to its shutdown; one
# from the other namespace holds the night up and is named with its peer. What Wine cannot show:
# a real second Windows host (the other host here is a Linux namespace, which the table cannot
# tell apart), the twin rows of a connection between two of this machine's own non-loopback
# addresses as Windows itself keeps them (Wine builds its table from the Linux kernel's), and
# what Windows' own stack lists for IPv6; the IPv6 table is read here, with no connection in it.
if [ -z "${VESPERA_PORT_NS:-}" ]; then
    if [ "$(id -u)" != 0 ] || ! command -v ip > /dev/null || ! command -v python3 > /dev/null
    then
        echo "listen ports: skipped (needs root, ip and python3 for network namespaces)"
        exit 0
    fi
    ns="vsp-winport-$$" peer="vsp-winpeer-$$"
    ip netns add "$ns" && ip netns add "$peer" || { echo "FAIL: no namespaces" >&2; exit 1; }
    ip -n "$ns" link set lo up
    ip -n "$peer" link set lo up
    ip -n "$ns" link add vw0 type veth peer name vw1 netns "$peer"
    ip -n "$ns" addr add 198.18.3.1/24 dev vw0
    ip -n "$peer" addr add 198.18.3.2/24 dev vw1
    ip -n "$ns" link set vw0 up
    ip -n "$peer" link set vw1 up
    status=0
    VESPERA_PORT_NS=$ns VESPERA_PORT_PEER_NS=$peer ip netns exec "$ns" bash "$0" || status=$?
    ip netns del "$ns"
    ip netns del "$peer"
    exit "$status"
fi

source "$(dirname "$0")/wine_prefix.bash"
[ -f "$APP_DIR/vespera-rehearse.exe" ] || fail "no vespera-rehearse.exe in the build"

# A listener on port 2222 that keeps every connection; clients that stay until the test ends.
timeout 300 python3 -c '
import socket
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("0.0.0.0", 2222)); s.listen(8); kept = []
open("'"$TEST_ROOT"'/listening", "w").close()
while True: kept.append(s.accept())' &
listener=$!
clients=()
trap 'kill $listener "${clients[@]}" 2>/dev/null; end_prefix' EXIT
for _ in $(seq 100); do [ -e "$TEST_ROOT/listening" ] && break; sleep 0.1; done
connect() {  # NAMESPACE-COMMAND... ADDRESS
    local address=${*: -1}
    rm -f "$TEST_ROOT/connected"
    "${@:1:$#-1}" timeout 300 python3 -c '
import socket, time
c = socket.create_connection(("'"$address"'", 2222))
open("'"$TEST_ROOT"'/connected", "w").close()
time.sleep(300)' &
    clients+=($!)
    for _ in $(seq 100); do [ -e "$TEST_ROOT/connected" ] && return 0; sleep 0.1; done
    fail "no connection to $address"
}
rehearse() {
    write_ini ShutdownTrigger=1 ShutdownKind=2 ShutdownTime=2300 ShudownRange=3 StartTime=800 \
        ListenPort00=2222
    wine 'C:\vespera\vespera-rehearse.exe' --ini 'C:\vespera\vespera.ini' \
        --start "2026-12-22 22:58" --speed 600 --steps 4 > "$TEST_ROOT/out" 2> "$TEST_ROOT/err" \
        || fail "the rehearsal failed: $(cat "$TEST_ROOT/err")"
    tr -d '\r' < "$TEST_ROOT/out"
}

connect env 127.0.0.1
out=$(rehearse)
! grep -qF 'Connections not readable' <<< "$out" || fail "the table was not read: $out"
! grep -qF 'Connected from' <<< "$out" || fail "a loopback connection counted: $out"
grep -qF 'ShutdownProc(2)!!!' <<< "$out" || fail "no shutdown step without another host: $out"

connect ip netns exec "$VESPERA_PORT_PEER_NS" 198.18.3.1
out=$(rehearse)
grep -qF -- '--- [2222] Connected from 198.18.3.2:' <<< "$out" \
    || fail "the other host's connection was not seen: $out"
! grep -qF 'ShutdownProc(' <<< "$out" || fail "a shutdown under a connection: $out"
echo "listen_ports: ok"
