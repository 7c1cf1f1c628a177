source /inside.bash
deb=/var/tmp/deb/vespera.deb
wants=/etc/systemd/system/multi-user.target.wants/vespera.service
registry=/var/lib/vespera/registry
appid=$registry/HKEY_CLASSES_ROOT/AppID/{34FD6A3F-5954-4317-A8BE-3D457B01D011}

# What the file system holds outside the places that change by themselves or by apt and dpkg.
# /opt itself is left out: no package owns it, so dpkg deletes it with the last package's files
# when it is empty, as it does after any package installed under it.
snapshot() {
    find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp \
        -o -path /var/tmp -o -path /var/log -o -path /var/cache -o -path /var/lib/apt \
        -o -path /var/lib/dpkg -o -path /var/lib/systemd -o -path /var/lib/dbus \
        -o -path /var/lib/private -o -path /test.out -o -path /test.rc.new \) -prune \
        -o -print | grep -vx /opt | sort
}
snapshot > /var/tmp/before

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q "$deb" > /var/tmp/apt.out 2>&1 \
    || { cat /var/tmp/apt.out; fail "apt install failed"; }
dpkg-query -W -f='${Status}' vespera | grep -qx 'install ok installed' || fail "not installed"
[ -x /opt/vespera/vespera ] && [ -x /opt/vespera/vespera-rehearse ] || fail "no programs"
[ -f /lib/systemd/system/vespera.service ] || fail "no unit"
[ ! -e /etc/systemd/system/vespera.service ] || fail "a second unit in /etc/systemd/system"
[ "$(systemctl is-enabled vespera || true)" = disabled ] \
    || fail "installed $(systemctl is-enabled vespera)"
[ "$(unit_property vespera ActiveState)" = inactive ] || fail "the installation started it"
[ "$(tr -d '\0' < "$appid/LocalService")" = Vespera ] || fail "not registered as a service"

# The administrator's settings: far from the window, with a log.
printf '[Settings]\nLogging=2\nShutdownDay=31\nShutdownTime=300\nShutdownTrigger=1\n' \
    > /opt/vespera/vespera.ini
systemctl enable --now vespera || fail "enable --now failed"
[ "$(systemctl is-enabled vespera)" = enabled ] && [ -L "$wants" ] || fail "not enabled"
[ "$(unit_property vespera ActiveState)/$(unit_property vespera SubState)" = active/running ] \
    || fail "not running: $(systemctl status vespera)"
[ -n "$(unit_property vespera StatusText)" ] || fail "no status"
wait_until 10 grep -q 'Message Loop --- Start' /opt/vespera/vespera.log || fail "no log"
echo "status: $(unit_property vespera StatusText)"

# A reinstallation (as an upgrade) restarts the running service, which stays enabled.
first=$(unit_property vespera MainPID)
dpkg -i "$deb" > /var/tmp/dpkg.out 2>&1 || { cat /var/tmp/dpkg.out; fail "reinstallation failed"; }
[ "$(unit_property vespera ActiveState)" = active ] || fail "not running after the reinstallation"
second=$(unit_property vespera MainPID)
[ "$second" != 0 ] && [ "$second" != "$first" ] || fail "not restarted: PID $first, then $second"
[ "$(systemctl is-enabled vespera)" = enabled ] || fail "the reinstallation disabled it"
grep -q "ServiceParameters" <(ls "$appid") || fail "the reinstallation lost the registration"

# Removal: stopped through its tear-down and disabled; the settings and the log stay.
apt-get remove -y -q vespera > /var/tmp/apt.out 2>&1 \
    || { cat /var/tmp/apt.out; fail "removal failed"; }
! pgrep -x vespera > /dev/null || fail "still running after removal"
[ ! -e "$wants" ] && [ ! -L "$wants" ] || fail "still enabled after removal"
[ ! -e /lib/systemd/system/vespera.service ] || fail "the unit stays after removal"
[ "$(unit_property vespera LoadState)" = not-found ] || fail "systemd still knows the unit"
tail -n 1 /opt/vespera/vespera.log | grep -q 'Vespera --- Terminate' \
    || fail "no tear-down in the log"
[ -f /opt/vespera/vespera.ini ] || fail "removal deleted the settings"
[ ! -e /opt/vespera/vespera ] || fail "the program stays after removal"

# Purge: nothing of the package is left.
apt-get purge -y -q vespera > /var/tmp/apt.out 2>&1 \
    || { cat /var/tmp/apt.out; fail "purge failed"; }
! dpkg-query -W vespera > /dev/null 2>&1 || fail "dpkg still knows the package"
! ls /var/lib/dpkg/info/vespera.* > /dev/null 2>&1 || fail "dpkg's files of the package stay"
[ ! -e /opt/vespera ] || fail "/opt/vespera stays: $(ls -A /opt/vespera)"
snapshot > /var/tmp/after
diff -u /var/tmp/before /var/tmp/after || fail "the purge left these behind"
echo PASS
