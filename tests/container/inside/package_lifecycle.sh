source /inside.bash
deb=/var/tmp/deb/vespera.deb
unit=/lib/systemd/system/vespera.service
wants=/etc/systemd/system/multi-user.target.wants/vespera.service
ini=/etc/vespera/vespera.ini
log=/var/log/vespera/vespera.log
registry=/var/lib/vespera/registry
appid=$registry/HKEY_CLASSES_ROOT/AppID/{34FD6A3F-5954-4317-A8BE-3D457B01D011}
service_key=$registry/HKEY_LOCAL_MACHINE/SYSTEM/CurrentControlSet/Services/Vespera

# What the file system holds outside the places that change by themselves or by apt and dpkg
# (their logs, caches and records), and outside the journal.
snapshot() {
    find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp \
        -o -path /var/tmp -o -path /var/log/journal -o -path /var/log/apt -o -path /var/cache \
        -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/lib/systemd \
        -o -path /var/lib/dbus -o -path /var/lib/private -o -path /test.out \
        -o -path /test.rc.new \) -prune -o -print \
        | grep -vx -e /var/log/dpkg.log -e /var/log/alternatives.log | sort
}
snapshot > /var/tmp/before
export DEBIAN_FRONTEND=noninteractive

# The administrator's installation: apt, then the program on PATH.
apt-get install -y -q "$deb" > /var/tmp/apt.out 2>&1 \
    || { cat /var/tmp/apt.out; fail "apt install failed"; }
dpkg-query -W -f='${Status}' vespera | grep -qx 'install ok installed' || fail "not installed"
[ "$(command -v vespera)" = /usr/sbin/vespera ] || fail "vespera on PATH: '$(command -v vespera)'"
[ "$(command -v vespera-rehearse)" = /usr/bin/vespera-rehearse ] || fail "no vespera-rehearse"
vespera -Check > /var/tmp/check.out 2>&1 || { cat /var/tmp/check.out; fail "-Check ended $?"; }
grep -qF "$ini" /var/tmp/check.out || { cat /var/tmp/check.out; fail "-Check names not $ini"; }
dpkg-query -W -f='${Conffiles}\n' vespera | grep -q "^ $ini " || fail "$ini is no conffile"
[ -f "$unit" ] || fail "no unit"
[ ! -e /etc/systemd/system/vespera.service ] || fail "a second unit in /etc/systemd/system"
[ "$(systemctl is-enabled vespera || true)" = disabled ] \
    || fail "installed $(systemctl is-enabled vespera)"
[ "$(unit_property vespera ActiveState)" = inactive ] || fail "the installation started it"
[ "$(tr -d '\0' < "$appid/LocalService")" = Vespera ] || fail "not registered as a service"

# The package's unit is the one -Service writes for this executable, and it lets the service
# write its state and log directories, never the program's own folder.
mkdir /var/tmp/units
VESPERA_UNIT_DIR=/var/tmp/units vespera -Service || fail "-Service into a scratch folder: $?"
diff -u /var/tmp/units/vespera.service "$unit" || fail "the package's unit is not -Service's"
rm -r /var/tmp/units
[ "$(unit_property vespera StateDirectory)" = vespera ] || fail "no StateDirectory=vespera"
[ "$(unit_property vespera LogsDirectory)" = vespera ] || fail "no LogsDirectory=vespera"
! unit_property vespera ReadWritePaths | grep -q /usr || fail "the unit may write under /usr"

# The administrator's settings: far from the window, with a log.
printf '[Settings]\nLogging=2\nShutdownDay=31\nShutdownTime=300\nShutdownTrigger=1\n' > "$ini"
# The rehearsal reads the same file by default.
vespera-rehearse --steps 1 --speed 6000 > /var/tmp/rehearse.out 2>&1 \
    || { cat /var/tmp/rehearse.out; fail "the rehearsal ended with $?"; }
grep -qF "ShutdownTime=0300" /var/tmp/rehearse.out \
    || { cat /var/tmp/rehearse.out; fail "the rehearsal did not read $ini"; }
systemctl enable --now vespera || fail "enable --now failed"
[ "$(systemctl is-enabled vespera)" = enabled ] && [ -L "$wants" ] || fail "not enabled"
[ "$(unit_property vespera ActiveState)/$(unit_property vespera SubState)" = active/running ] \
    || fail "not running: $(systemctl status vespera)"
[ -n "$(unit_property vespera StatusText)" ] || fail "no status"
wait_until 10 grep -q 'Message Loop --- Start' "$log" || fail "no log in $log"
grep -qF "ShutdownTime=0300" "$log" || fail "the log has not the settings of $ini"
[ -z "$(ls /usr/sbin/vespera.* 2> /dev/null)" ] || fail "files beside the program"
[ -f "$service_key/Description" ] || fail "the service wrote no description"
echo "status: $(unit_property vespera StatusText)"

# A reload after an edit, and a SIGHUP (what log rotation sends), keep the service running.
# They need a service that answers SIGHUP with a reload: tested when the unit has ExecReload=.
if [ -n "$(unit_property vespera ExecReload)" ]; then
    pid=$(unit_property vespera MainPID)
    sed -i 's/^ShutdownTime=300$/ShutdownTime=400/' "$ini"
    systemctl reload vespera || fail "reload failed"
    wait_until 10 grep -qF "ShutdownTime=0400" "$log" || fail "the reload read no new settings"
    # Only the main process: in a container the signal to the unit's other processes fails.
    systemctl kill -s HUP --kill-whom=main vespera || fail "no HUP sent"
    sleep 2
    [ "$(unit_property vespera ActiveState)" = active ] || fail "HUP stopped it"
    [ "$(unit_property vespera MainPID)" = "$pid" ] || fail "reload and HUP restarted it"
else
    echo "NOTE: package_lifecycle: no ExecReload= in the unit: reload and HUP steps skipped"
fi

# A reinstallation (as an upgrade) restarts the running service, which stays enabled.
first=$(unit_property vespera MainPID)
dpkg -i "$deb" > /var/tmp/dpkg.out 2>&1 || { cat /var/tmp/dpkg.out; fail "reinstallation failed"; }
[ "$(unit_property vespera ActiveState)" = active ] || { cat /var/tmp/dpkg.out
    fail "not running after the reinstallation: $(systemctl status vespera; journalctl -u vespera)"; }
second=$(unit_property vespera MainPID)
[ "$second" != 0 ] && [ "$second" != "$first" ] || fail "not restarted: PID $first, then $second"
[ "$(systemctl is-enabled vespera)" = enabled ] || fail "the reinstallation disabled it"
[ -f "$appid/LocalService" ] || fail "the reinstallation lost the registration"

# Removal: stopped through its tear-down and unregistered; the settings, the log and the
# enablement stay.
apt-get remove -y -q vespera > /var/tmp/apt.out 2>&1 \
    || { cat /var/tmp/apt.out; fail "removal failed"; }
! pgrep -x vespera > /dev/null || fail "still running after removal"
[ ! -e "$unit" ] || fail "the unit stays after removal"
[ "$(unit_property vespera LoadState)" = not-found ] || fail "systemd still knows the unit"
tail -n 1 "$log" | grep -q 'Vespera --- Terminate' || fail "no tear-down in the log"
[ -f "$ini" ] || fail "removal deleted the settings"
[ ! -e /usr/sbin/vespera ] || fail "the program stays after removal"
[ -L "$wants" ] || fail "the removal disabled it"
[ ! -e "$appid" ] || fail "the removal kept the AppID registration"
[ ! -e "$service_key" ] || fail "the removal kept the service's key: $(ls "$service_key")"

# A reinstallation after the removal comes back enabled, with the administrator's settings.
apt-get install -y -q "$deb" > /var/tmp/apt.out 2>&1 \
    || { cat /var/tmp/apt.out; fail "the second installation failed"; }
[ "$(systemctl is-enabled vespera)" = enabled ] || fail "reinstalled $(systemctl is-enabled vespera)"
grep -qx 'ShutdownTrigger=1' "$ini" && ! grep -q '^;' "$ini" || fail "the settings were replaced"
systemctl start vespera || fail "no start after the reinstallation"
wait_until 10 systemctl is-active vespera || fail "not running after the reinstallation"

# Purge: nothing of the package is left, not even what the service wrote or its enablement.
apt-get purge -y -q vespera > /var/tmp/apt.out 2>&1 \
    || { cat /var/tmp/apt.out; fail "purge failed"; }
! pgrep -x vespera > /dev/null || fail "still running after the purge"
! dpkg-query -W vespera > /dev/null 2>&1 || fail "dpkg still knows the package"
! ls /var/lib/dpkg/info/vespera.* > /dev/null 2>&1 || fail "dpkg's files of the package stay"
[ -z "$(grep -rl vespera /var/lib/systemd/deb-systemd-helper-* 2> /dev/null)" ] \
    || fail "the enablement's record stays"
snapshot > /var/tmp/after
diff -u /var/tmp/before /var/tmp/after || fail "the purge left these behind"
echo PASS
