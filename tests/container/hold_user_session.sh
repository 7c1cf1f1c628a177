#!/usr/bin/env bash
# With UserIdleMinutes, a user's session opened through PAM (su -l on a terminal of script's,
# registered with logind by pam_systemd) holds the rehearsed night up while its terminal had
# input within the minutes, and no longer once the terminal's last input lies hours back; a run
# without the key powers off under the same session. The rehearsal asks the real logind.
source "$(dirname "$0")/vespera_case.bash"
vespera_case hold_user_session.sh
container_put "$VESPERA_BUILD_DIR/vespera-rehearse" /opt/vespera/vespera-rehearse
container_boot 180 || container_fail "the container did not end by itself (nspawn $?)"
[ "$(container_rc)" = 0 ] || container_fail "the script inside ended with $(container_rc)"
