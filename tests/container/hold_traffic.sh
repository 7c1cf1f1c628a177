#!/usr/bin/env bash
# With the window open, traffic above TrafficKBps holds the power off up, under the unit's own
# sandbox (the counters come over rtnetlink), until it stops; then Vespera powers off. The
# container has a network of its own, so the only traffic is the test's.
source "$(dirname "$0")/vespera_case.bash"
vespera_case hold_traffic.sh
# The container makes a veth pair of its own; the module must be there already.
modprobe veth 2> /dev/null || true
code=0
container_boot 330 --private-network || code=$?
expect_powered_off_by_vespera "$code"
[ -f "$CT/released" ] || container_fail "powered off before the traffic stopped"
