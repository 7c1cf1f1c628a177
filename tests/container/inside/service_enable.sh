source /vespera.bash
no_window
/opt/vespera/vespera -Service || fail "-Service ended with $?"
[ "$(systemctl is-enabled vespera || true)" = disabled ] \
    || fail "-Service left it $(systemctl is-enabled vespera)"
[ "$(unit_property vespera ActiveState)" = inactive ] || fail "-Service started it"
systemctl enable --now vespera || fail "enable --now failed"
[ "$(systemctl is-enabled vespera)" = enabled ] || fail "not enabled"
# Type=notify: active and running only once the service has sent READY=1.
[ "$(unit_property vespera ActiveState)/$(unit_property vespera SubState)" = active/running ] \
    || fail "not running: $(systemctl status vespera)"
# The window of the 31st at 03:00, the next one from today.
next=$(python3 -c '
import datetime
d = datetime.date.today() + datetime.timedelta(
    days=1 if datetime.datetime.now().strftime("%H%M") >= "0300" else 0)
while d.day != 31: d += datetime.timedelta(days=1)
print("%04d/%02d/%02d（%s）" % (d.year, d.month, d.day, "月火水木金土日"[d.weekday()] + "曜"))')
expected="待機中：次のシャットダウン（電源OFF）は $next 03:00"
status=$(unit_property vespera StatusText)
[ "$status" = "$expected" ] || fail "status '$status', expected '$expected'"
services=/var/lib/vespera/registry/HKEY_LOCAL_MACHINE/SYSTEM/CurrentControlSet/Services
description=$(tr -d '\0' < "$services/Vespera/Description")
[ "$description" = "31日 03:00 時刻指定型シャットダウン（電源OFF）を行います。" ] \
    || fail "description '$description'"
[ "$(unit_property vespera WatchdogUSec)" != 0 ] || fail "no watchdog"
exposure=$(systemd-analyze security vespera.service --no-pager \
    | sed -n 's/.*Overall exposure level for vespera.service: *//p')
[ -n "$exposure" ] || fail "no exposure level"
echo "NOTE: systemd-analyze security vespera.service: $exposure"
echo PASS
