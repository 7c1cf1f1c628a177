#!/usr/bin/env bash
# With the window open at the first tick and nothing in use, Vespera powers the container off
# through the real systemctl at that step.
source "$(dirname "$0")/vespera_case.bash"
vespera_case poweroff_at_step.sh
code=0
container_boot 240 || code=$?
expect_powered_off_by_vespera "$code"
