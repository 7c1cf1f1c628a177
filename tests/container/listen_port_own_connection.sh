#!/usr/bin/env bash
# With ListenPort listed and the window open at the first tick, a connection to the port over
# loopback (this machine's own) does not count: Vespera, confined by its real unit, lists the
# connections (the unit allows the netlink family that the kernel's socket diagnostics need;
# without it every look would count as use and the machine would stay on) and powers off.
source "$(dirname "$0")/vespera_case.bash"
vespera_case listen_port_own_connection.sh
code=0
container_boot 240 || code=$?
[ "$code" -eq 0 ] || container_fail "no power off (nspawn $code): $(vespera_log | tail -n 30)"
expect_powered_off_by_vespera "$code"
! vespera_log | grep -q 'TCP connections cannot be listed' \
    || container_fail "the service could not list the connections: $(vespera_log | tail -n 20)"
vespera_log | grep -q 'ListenPort00=2222' || container_fail "the port was not read"
