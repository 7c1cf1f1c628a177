#!/usr/bin/env bash
# -Service writes the unit and leaves it disabled; systemctl enable --now starts it: active only
# after READY=1 (Type=notify), the living status as its status text, the description still in
# the registry. Prints the unit's exposure as systemd-analyze security rates it.
source "$(dirname "$0")/vespera_case.bash"
vespera_case service_enable.sh
container_boot 120 || container_fail "the container did not end by itself (nspawn $?)"
[ "$(container_rc)" = 0 ] || container_fail "the script inside ended with $(container_rc)"
container_out | grep '^NOTE: '
