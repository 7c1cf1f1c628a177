source /inside.bash
deb=/var/tmp/deb/vespera.deb
ini=/etc/vespera/vespera.ini
old_ini=/opt/vespera/vespera.ini
export DEBIAN_FRONTEND=noninteractive

# The earlier package as far as the upgrade sees it: the same name and version, the settings
# file a conffile in the program's folder.
old=/var/tmp/old
mkdir -p "$old/DEBIAN" "$old/opt/vespera"
printf '; the settings as the earlier package shipped them\n[Settings]\n' > "$old$old_ini"
cat > "$old/DEBIAN/control" <<CONTROL
Package: vespera
Version: 1.4.3.0
Architecture: $(dpkg --print-architecture)
Maintainer: Vespera authors <vespera@example.org>
Description: the earlier layout
 Its settings file is a conffile in /opt/vespera.
CONTROL
echo "$old_ini" > "$old/DEBIAN/conffiles"
dpkg-deb --build --root-owner-group "$old" /var/tmp/old.deb > /dev/null || fail "no earlier package"

admin='[Settings]
ShutdownDay=31
ShutdownTime=300
'
for edited in yes no; do
    dpkg -i /var/tmp/old.deb > /var/tmp/dpkg.out 2>&1 \
        || { cat /var/tmp/dpkg.out; fail "the earlier package did not install"; }
    [ "$edited" = no ] || printf '%s' "$admin" > "$old_ini"
    apt-get install -y -q "$deb" > /var/tmp/apt.out 2>&1 \
        || { cat /var/tmp/apt.out; fail "the upgrade failed (edited: $edited)"; }
    if [ "$edited" = yes ]; then
        [ "$(cat "$ini")" = "$(printf '%s' "$admin")" ] \
            || fail "the administrator's settings did not move: $(cat "$ini")"
        head -n 1 "$ini.dpkg-new" | grep -q '^; vespera.ini: the settings of the Vespera service' \
            || fail "the package's settings are not beside the moved ones"
    else
        head -n 1 "$ini" | grep -q '^; vespera.ini: the settings of the Vespera service' \
            || fail "the untouched settings were not replaced: $(head -n 3 "$ini")"
    fi
    [ ! -e /opt/vespera ] || fail "the old place stays (edited: $edited): $(ls -A /opt/vespera)"
    # Beside edited settings dpkg keeps the package's own as vespera.ini.dpkg-new, as it does
    # for any conffile the administrator changed; nothing else is left there.
    beside=vespera.ini
    [ "$edited" = no ] || beside="vespera.ini vespera.ini.dpkg-new"
    [ "$(ls -A /etc/vespera | tr '\n' ' ')" = "$beside " ] \
        || fail "beside the settings (edited: $edited): $(ls -A /etc/vespera)"
    conffiles=$(dpkg-query -W -f='${Conffiles}\n' vespera)
    grep -q "^ $ini " <<< "$conffiles" || fail "$ini is no conffile: $conffiles"
    # dpkg keeps the old name in its records, marked obsolete, until the purge.
    ! grep "$old_ini" <<< "$conffiles" | grep -vq ' obsolete$' \
        || fail "dpkg still takes $old_ini for a conffile: $conffiles"
    vespera -Check > /var/tmp/check.out 2>&1 || { cat /var/tmp/check.out; fail "-Check ended $?"; }
    apt-get purge -y -q vespera > /var/tmp/apt.out 2>&1 \
        || { cat /var/tmp/apt.out; fail "purge failed"; }
    [ ! -e /etc/vespera ] || fail "the purge left /etc/vespera: $(ls -A /etc/vespera)"
done
echo PASS
