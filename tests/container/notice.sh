#!/usr/bin/env bash
# The shutdown notice under a real systemd, one container per case, side by side:
#   cancelled  a user runs `shutdown -c` during the notice: logged, and the scheduler holds
#   in_use     a listed program starts during the notice: Vespera cancels its own shutdown
#   carried    nobody intervenes: the container powers off at the notice's end
source "$(dirname "$0")/container_lib.bash"

run_case() {
    local name=$1 dir
    trap container_cleanup EXIT  # a failing case removes its own copy too
    container_new
    dir=$CT
    container_put "$VESPERA_BUILD_DIR/vespera" /opt/vespera/vespera
    container_test "$(dirname "$0")/inside/notice.sh"
    echo "$name" | container_write /case
    container_boot 420 || container_fail "$name: the container did not end by itself (nspawn $?)"
    case $name in
        carried)
            [ "$(container_rc)" = none ] \
                || container_fail "carried: the script finished: $(container_out)"
            grep -q -F 'Notice --- 1 min:' "$dir/opt/vespera/vespera.log" \
                || container_fail "carried: no announcement in the log"
            grep -q -F 'Mode=[9→11]' "$dir/opt/vespera/vespera.log" \
                || container_fail "carried: no notice mode"
            ;;
        *) [ "$(container_rc)" = 0 ] \
               || container_fail "$name: the script inside ended with $(container_rc)" ;;
    esac
    container_out | sed "s/^/$name: /"
    container_cleanup
}

# Each case in a subshell of its own: its own container, its own clean-up.
pids=()
for name in cancelled in_use carried; do
    (run_case "$name") &
    pids+=("$!")
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit "$status"
