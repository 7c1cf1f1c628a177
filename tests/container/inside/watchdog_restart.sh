source /vespera.bash
no_window
install_and_start
# The service's own time: a tick, the margin and two default time-outs.
wait_until 10 property_is vespera WatchdogUSec "2min 2s" \
    || fail "watchdog time $(unit_property vespera WatchdogUSec)"
frozen=$(unit_property vespera MainPID)
kill -STOP "$frozen"
wait_until 180 property_is vespera NRestarts 1 || fail "not restarted"
wait_until 20 property_is vespera SubState running || fail "not running again"
[ "$(unit_property vespera MainPID)" != "$frozen" ] || fail "the same process"
! kill -0 "$frozen" 2> /dev/null || fail "the frozen process is still there"
echo PASS
