source /inside.bash
/opt/vespera/vespera -Service || fail "-Service ended with $?"
[ "$(systemctl is-enabled vespera || true)" = disabled ] || fail "-Service left it $(systemctl is-enabled vespera)"
[ "$(unit_property vespera ActiveState)" = inactive ] || fail "-Service started it"
systemctl enable --now vespera || fail "enable --now failed"
[ "$(systemctl is-enabled vespera)" = enabled ] || fail "not enabled"
# Type=notify: active only once the service has sent READY=1.
[ "$(unit_property vespera ActiveState)/$(unit_property vespera SubState)" = active/running ] \
    || fail "not running: $(systemctl status vespera)"
[ "$(unit_property vespera NRestarts)" = 0 ] || fail "restarted"
status=$(unit_property vespera StatusText)
echo "status: $status"
[ -n "$status" ] || fail "no status"
exposure=$(systemd-analyze security vespera.service --no-pager | sed -n 's/.*Overall exposure level for vespera.service: *//p')
echo "NOTE: systemd-analyze security: $exposure"
[ -n "$exposure" ] || fail "no exposure level"
systemd-analyze security vespera.service --no-pager | grep '✗' || true
echo PASS
