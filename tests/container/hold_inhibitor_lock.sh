#!/usr/bin/env bash
# With the window open, a shutdown lock of systemd-inhibit
# holds the power off up, as an extension, until it is released; then Vespera powers off.
source "$(dirname "$0")/vespera_case.bash"
vespera_case hold_inhibitor_lock.sh
code=0
container_boot 330 || code=$?
expect_powered_off_by_vespera "$code"
[ -f "$CT/released" ] || container_fail "powered off before the release"
