source /vespera.bash
name=$(cat /case)
SCHEDULE=/run/systemd/shutdown/scheduled
# The service's notice step comes this long before the end of the schedule it announced.
LEAD=30

schedule_usec() { sed -n 's/^USEC=//p' "$SCHEDULE"; }
# Waits until the real time has passed the epoch second $1.
sleep_until() { while [ "$(date +%s)" -lt "$1" ]; do sleep 1; done; }
# A listed program: a copy of sleep under a name of its own.
start_busywork() {
    cp /bin/sleep /usr/local/bin/busywork
    /usr/local/bin/busywork 900 &
}
announced() {
    wait_until 150 test -e "$SCHEDULE" || fail "no shutdown was scheduled: $(tail -n 20 "$LOG")"
    grep -q '^MODE=poweroff' "$SCHEDULE" || fail "not a power off: $(cat "$SCHEDULE")"
    echo "NOTE: schedule: $(tr '\n' ' ' < "$SCHEDULE")"
}
# The container is still on a minute after the announced end, and the schedule is gone.
still_on_after() {
    sleep_until $(($1 / 1000000 + 60))
    [ ! -e "$SCHEDULE" ] || fail "still scheduled: $(cat "$SCHEDULE")"
}
lock_and_wait() {
    systemd-inhibit --what=shutdown --mode=block --who="late backup" --why="copying" sleep 900 &
    wait_for_log 90 'Notice --- cancelled: in use' \
        || fail "the lock did not cancel the notice: $(tail -n 20 "$LOG")"
    grep -q '\[late backup\] Shutdown locked!' "$LOG" || fail "the lock was not seen"
    grep -q 'ShutdownProc(2)' "$LOG" || fail "no shutdown step"
    ! grep -q 'Notice --- end: the system shuts down' "$LOG" || fail "the power off was asked"
}

case $name in
    killed)
        window_at_tick 1 "NoticeMinutes=3" "ProcName00=busywork"
        install_and_start
        announced
        usec=$(schedule_usec)
        first=$(unit_property vespera MainPID)
        kill -9 "$first"
        restarted() {
            local pid
            pid=$(unit_property vespera MainPID)
            [ "$pid" != "$first" ] && [ "$pid" != 0 ]
        }
        wait_until 30 restarted || fail "the service was not restarted"
        start_busywork
        wait_for_log 30 'Notice --- cancelled: left by an earlier run of the service' \
            || fail "the restarted service did not cancel the leftover: $(tail -n 20 "$LOG")"
        still_on_after "$usec"
        ;;
    late_lock)
        window_at_tick 1 "NoticeMinutes=2"
        install_and_start
        announced
        usec=$(schedule_usec)
        sleep_until $((usec / 1000000 - LEAD - 15))
        lock_and_wait
        still_on_after "$usec"
        ;;
    one_minute)
        window_at_tick 1 "NoticeMinutes=1"
        install_and_start
        announced
        usec=$(schedule_usec)
        sleep 20
        lock_and_wait
        still_on_after "$usec"
        ;;
    foreign)
        shutdown -r +10 "kernel update" || fail "shutdown -r +10 ended with $?"
        before=$(cat "$SCHEDULE")
        window_at_tick 1 "NoticeMinutes=2" "ProcName00=busywork"
        install_and_start
        wait_for_log 150 "a shutdown of someone else's is pending: left alone" \
            || fail "no line that leaves it alone: $(tail -n 20 "$LOG")"
        # Use seen afterwards does not cancel it either, nor does the stop.
        start_busywork
        sleep 70
        [ "$(cat "$SCHEDULE")" = "$before" ] || fail "the schedule changed: $(cat "$SCHEDULE")"
        ! grep -q 'Notice ---' "$LOG" || fail "a notice of its own: $(grep 'Notice ---' "$LOG")"
        systemctl stop vespera
        [ "$(cat "$SCHEDULE")" = "$before" ] || fail "the stop changed the schedule"
        shutdown -c
        ;;
esac
systemctl stop vespera
echo PASS
