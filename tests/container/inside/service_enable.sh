source /inside.bash
/opt/vespera/vespera -Service || fail "-Service ended with $?"
state=$(systemctl is-enabled vespera || true)
echo "after -Service: $state"
systemctl start vespera || fail "start failed"
[ "$(unit_property vespera ActiveState)" = active ] || fail "not active"
description=$(tr -d '\0' < /var/lib/vespera/registry/HKEY_LOCAL_MACHINE/SYSTEM/CurrentControlSet/Services/Vespera/Description)
status=$(unit_property vespera StatusText)
echo "status: $status"
[ "$status" = "$description" ] || fail "status '$status', description '$description'"
echo PASS
