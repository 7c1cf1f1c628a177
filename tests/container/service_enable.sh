#!/usr/bin/env bash
# -Service writes the unit; systemctl enable --now starts it: active, READY (Type=notify) and
# the schedule as its status.
source "$(dirname "$0")/container_lib.bash"
container_new
container_put "$VESPERA_BUILD_DIR/vespera" /opt/vespera/vespera
printf '[Settings]\nLogging=2\nShutdownDay=31\nShutdownTime=300\nShutdownTrigger=1\n' \
    | container_write /opt/vespera/vespera.ini
container_test "$(dirname "$0")/inside/service_enable.sh"
container_boot 120 || container_fail "the container did not end by itself (nspawn $?)"
[ "$(container_rc)" = 0 ] || container_fail "the script inside ended with $(container_rc)"
container_out
