source /vespera.bash
# Client-dependent: outside the window the one client is pinged at every step (an error: the
# system refuses the broadcast address), and the second tick stays in standby (a debug line). The
# window opens at the third tick, where the locks are asked for: logind is masked, so they cannot
# be read (a warning) and count as held, and the shutdown is postponed (information).
window_at_tick 3 "ShutdownTrigger=3" "HostName00=255.255.255.255"
systemctl mask --now systemd-logind > /dev/null 2>&1
install_and_start
wait_for_log 300 'Mode=\[1.2\]' || fail "no postponement: $(tail -n 20 "$LOG")"
grep -q 'Warning --- shutdown locks cannot be read; counted as held' "$LOG" \
    || fail "no warning: $(tail -n 20 "$LOG")"
! grep -q 'ShutdownProc' "$LOG" || fail "a shutdown while the locks were unknown"
systemctl stop vespera
echo PASS
