# The common ground of the Vespera cases under a real systemd: a fresh container with the built
# service under /opt/vespera and the helpers of tests/container/inside/vespera.bash as
# /vespera.bash; the case's script inside writes the settings it needs and installs the service.
#   vespera_case INSIDE_SCRIPT    make the container for the script (tests/container/inside/...)
#   vespera_log                   the service's log file after the run
source "$(dirname "${BASH_SOURCE[0]}")/container_lib.bash"

vespera_case() {
    container_new
    container_put "$VESPERA_BUILD_DIR/vespera" /opt/vespera/vespera
    container_put "$CONTAINER_SOURCE_DIR/tests/container/inside/vespera.bash" /vespera.bash 0644
    container_test "$CONTAINER_SOURCE_DIR/tests/container/inside/$1"
}

vespera_log() { cat "$CT/opt/vespera/vespera.log" 2>/dev/null || true; }

# The run ended through the service's own power off: nspawn ended by itself, the script inside
# was still waiting (no exit code), and the log holds the request and no error after it. With a
# second word "killed", the request may have been ended by SIGTERM or by the service's own stop
# (1223): without logind, systemctl waits for the power off it started, which ends it with the
# service.
expect_powered_off_by_vespera() {
    local code=$1 tolerated='^$'
    [ "${2:-}" = killed ] && tolerated='function error! \[\(143\|1223\)\]'
    [ "$code" -eq 0 ] || container_fail "the container did not end by itself (nspawn $code)"
    [ "$(container_rc)" = none ] \
        || container_fail "the script inside ended with $(container_rc) before the power off"
    vespera_log | grep -q 'ShutdownProc(2)!!!' \
        || container_fail "no shutdown request in the log: $(vespera_log | tail -n 20)"
    ! vespera_log | sed -n '/ShutdownProc(2)!!!/,$p' | grep 'Error ---' | grep -qv "$tolerated" \
        || container_fail "the request failed: $(vespera_log | tail -n 5)"
    container_journal -u vespera -o cat | grep -q . || container_fail "no journal of the service;" \
        "the journal's files: $(ls -la "$CT/var/log/journal"/* "$CT/run/log/journal" 2>&1 | tail -n 8);" \
        "its last lines: $(container_journal -o short-monotonic 2>&1 | tail -n 15)"
}
