#!/usr/bin/env bash
# systemctl stop while a pass waits on fifty silent hosts (the loopback of the container's
# own private network, whose loopback ignores pings) ends the service within a second,
# through its tear-down.
source "$(dirname "$0")/vespera_case.bash"
vespera_case stop_during_pass.sh
container_boot 240 --private-network \
    || container_fail "the container did not end by itself (nspawn $?)"
[ "$(container_rc)" = 0 ] || container_fail "the script inside ended with $(container_rc)"
container_out | grep '^NOTE: '
