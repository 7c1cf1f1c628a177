source /vespera.bash
# A veth pair of the container's own: every datagram sent to the far end's address counts.
ip link add vsp-a type veth peer name vsp-b || fail "no veth pair"
ip addr add 10.77.0.1/24 dev vsp-a && ip addr add 10.77.0.2/24 dev vsp-b || fail "no addresses"
ip link set vsp-a up && ip link set vsp-b up || fail "the veth pair is not up"
# A neighbour that never answers, known by a fixed address: the datagrams leave at once.
ip neigh add 10.77.0.3 lladdr 02:00:00:00:00:03 dev vsp-a || fail "no neighbour entry"
window_at_tick 1 "TrafficKBps=100"
# Some 2000 kB/s for as long as it runs.
python3 -c '
import socket, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
data = b"x" * 1400
while True:
    for _ in range(140):
        s.sendto(data, ("10.77.0.3", 9))
    time.sleep(0.1)
' &
holder=$!
allow_families AF_NETLINK
install_and_start
wait_for_log 100 'Mode=\[-1.*2\]' || fail "no extension: $(tail -n 20 "$LOG")"
wait_for_log 80 '\[Traffic\] [0-9]* kB/s over [0-9]* s (TrafficKBps=100): in use!' 2 \
    || fail "the extension did not see the traffic again: $(tail -n 20 "$LOG")"
grep -q 'ShutdownProc' "$LOG" && fail "powered off while held"
status=$(unit_property vespera StatusText)
case "$status" in
*'（通信量 '*' kB/秒：使用中）'*) ;;
*) fail "the living status does not name the traffic: $status" ;;
esac
kill "$holder"
wait "$holder" 2> /dev/null || true
touch /released
await_power_off
