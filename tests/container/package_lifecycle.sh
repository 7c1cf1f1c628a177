#!/usr/bin/env bash
# The Debian package, built from the source package as scripts/package builds it, under a real
# systemd: apt installs it without enabling or starting the service and puts vespera on PATH;
# `systemctl enable --now vespera` is then the whole installation; a reinstallation restarts the
# running service; removal stops it and keeps its settings and enablement, so a reinstallation
# comes back enabled; a purge leaves the file system as it was.
source "$(dirname "$0")/container_lib.bash"
container_new
deb=$("$CONTAINER_SOURCE_DIR/scripts/package" "$CT/var/tmp/deb" | tail -n 1) \
    || container_fail "the package was not built"
mv "$deb" "$CT/var/tmp/deb/vespera.deb"
container_test "$(dirname "$0")/inside/package_lifecycle.sh"
container_boot 240 || container_fail "the container did not end by itself (nspawn $?)"
[ "$(container_rc)" = 0 ] || container_fail "the script inside ended with $(container_rc)"
container_out
