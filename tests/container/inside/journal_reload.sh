source /vespera.bash
# Logging=1 with a settings problem (a misspelt key: a WRN line and a warning), far from any
# window. The service is started, sent SIGHUP, checked, edited, checked, reloaded, checked.
no_window "ShutdonwTime=2200"
install_and_start
wait_for_log 30 'Message Loop --- Start' || fail "no start: $(tail -n 20 "$LOG")"
check() { /opt/vespera/vespera -Check 2>&1 || true; }

# What log-rotation scripts send: a reload, never a stop.
# (In the container systemd may say it could not signal the unit's other processes: there are
# none; the main process gets the signal.)
systemctl kill -s HUP vespera || echo "NOTE: systemctl kill ended with $?"
wait_for_log 20 'Vespera --- Reload' || fail "no reload after SIGHUP: $(tail -n 20 "$LOG")"
systemctl is-active -q vespera || fail "SIGHUP stopped it: $(systemctl status vespera)"
check | grep -q 'Running service: process [0-9]* reads these settings' \
    || fail "-Check after the reload: $(check)"

# An edit without a reload is named; a reload applies it and logs the new settings.
sed -i 's/^ShutdownTime=300$/ShutdownTime=400/' "$INI"
check | grep -q 'Running service: process [0-9]* read other settings' \
    || fail "-Check after an edit: $(check)"
systemctl reload vespera || fail "reload failed: $(systemctl status vespera)"
wait_for_log 20 'Vespera --- Reload' 2 || fail "no second reload: $(tail -n 20 "$LOG")"
grep -q 'ShutdownTime=0400' "$LOG" || fail "the new settings were not logged: $(tail -n 20 "$LOG")"
check | grep -q 'Running service: process [0-9]* reads these settings' \
    || fail "-Check after the reload of the edit: $(check)"
systemctl is-active -q vespera || fail "the reload stopped it"
systemctl stop vespera
# Stopped, the service's record is gone: -Check says nothing of a running service.
! check | grep -q 'Running service' || fail "-Check names a stopped service: $(check)"
echo PASS
