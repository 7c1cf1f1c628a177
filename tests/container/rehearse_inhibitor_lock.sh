#!/usr/bin/env bash
# The rehearsal under a real systemd asks logind for shutdown locks as the service does: with a
# lock of systemd-inhibit held, the rehearsed window is held up by it, the lock named, and no
# shutdown is noted; once it is released the same night shuts down.
source "$(dirname "$0")/vespera_case.bash"
vespera_case rehearse_inhibitor_lock.sh
container_put "$VESPERA_BUILD_DIR/vespera-rehearse" /opt/vespera/vespera-rehearse
container_boot 180 || container_fail "the container did not end by itself (nspawn $?)"
[ "$(container_rc)" = 0 ] || container_fail "the script inside ended with $(container_rc)"
