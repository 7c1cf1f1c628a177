source /vespera.bash
python3 -c '
import socket, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("0.0.0.0", 2222)); s.listen(4)
c = socket.create_connection(("127.0.0.1", 2222)); a = s.accept()
open("/connected", "w").close()
time.sleep(900)' &
wait_until 10 test -e /connected || fail "no loopback connection"
window_at_tick 1 "ListenPort00=2222"
allow_families AF_NETLINK
install_and_start
await_power_off
