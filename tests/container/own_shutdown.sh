#!/usr/bin/env bash
# A power off follows only a fresh look, only for Vespera's own schedule, and only while the
# Vespera that announced it watches, one container per case, side by side:
#   killed     kill -9 during a 3-minute notice; the restarted service cancels the leftover, and a
#              listed program started then keeps the container on past the announced end
#   late_lock  a block lock taken 15 s before the end of a 2-minute notice stops the power off
#   one_minute a block lock taken during a 1-minute notice: that notice is watched too
#   foreign    an administrator's `shutdown -r +10` is neither announced over nor cancelled,
#              nor touched by a stop of the service
source "$(dirname "$0")/vespera_case.bash"

run_case() {
    local name=$1
    trap container_cleanup EXIT  # a failing case removes its own copy too
    vespera_case own_shutdown.sh
    echo "$name" | container_write /case
    container_boot 600 || container_fail "$name: the container did not end by itself (nspawn $?)"
    [ "$(container_rc)" = 0 ] || container_fail "$name: the script inside ended with $(container_rc)"
    container_out | sed "s/^/$name: /"
    container_cleanup
}

pids=()
for name in killed late_lock one_minute foreign; do
    (run_case "$name") &
    pids+=("$!")
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit "$status"
