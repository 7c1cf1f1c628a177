#!/usr/bin/env bash
# With the window open, a script listed by its name, run by its interpreter,
# holds the power off up, as an extension, until it is released; then Vespera powers off.
source "$(dirname "$0")/vespera_case.bash"
vespera_case hold_script_by_name.sh
code=0
container_boot 330 || code=$?
expect_powered_off_by_vespera "$code"
[ -f "$CT/released" ] || container_fail "powered off before the release"
