#!/usr/bin/env bash
# An upgrade from the earlier package, whose settings file was a conffile beside the program in
# /opt/vespera, to the Debian package: the administrator's settings move to
# /etc/vespera/vespera.ini (an untouched file is replaced by the new one), and nothing of the
# old place is left. Runs under a real systemd, with dpkg and apt as an administrator uses them.
source "$(dirname "$0")/container_lib.bash"
container_new
deb=$("$CONTAINER_SOURCE_DIR/scripts/package" "$CT/var/tmp/deb" | tail -n 1) \
    || container_fail "the package was not built"
mv "$deb" "$CT/var/tmp/deb/vespera.deb"
container_test "$(dirname "$0")/inside/package_upgrade.sh"
container_boot 240 || container_fail "the container did not end by itself (nspawn $?)"
[ "$(container_rc)" = 0 ] || container_fail "the script inside ended with $(container_rc)"
container_out
