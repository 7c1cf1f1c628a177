#!/usr/bin/env bash
# A service frozen with SIGSTOP sends no more watchdog reports: systemd restarts it within the
# watchdog time that the service set for itself, and the new one runs.
source "$(dirname "$0")/vespera_case.bash"
vespera_case watchdog_restart.sh
container_boot 300 || container_fail "the container did not end by itself (nspawn $?)"
[ "$(container_rc)" = 0 ] || container_fail "the script inside ended with $(container_rc)"
container_journal -u vespera -o cat | grep -q 'Watchdog timeout' \
    || container_fail "no watchdog timeout in the journal"
