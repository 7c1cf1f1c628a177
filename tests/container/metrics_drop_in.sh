#!/usr/bin/env bash
# The metrics file under the service's own unit: with the unit as -Service writes it, the
# exporter's directory is read-only to the service, which says so; with the drop-in that the
# manual gives (ReadWritePaths= the directory), the restarted service writes its file there.
source "$(dirname "$0")/vespera_case.bash"
vespera_case metrics_drop_in.sh
container_boot 120 || container_fail "the container did not end by itself (nspawn $?)"
[ "$(container_rc)" = 0 ] || container_fail "the script inside ended with $(container_rc)"
