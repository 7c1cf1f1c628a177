#!/usr/bin/env bash
# The Debian package as scripts/package builds it from the source package: its files, owners and
# modes in the Debian layout, its metadata and configuration file, maintainer scripts that parse
# and leave the service manager to debhelper's parts, Debian's hardening in the programs, the
# debug symbols package, a unit identical to the one the packaged -Service writes, a settings
# file that behaves as the defaults, and manual pages that render without warnings.
source "$(dirname "$0")/lib/e2e.bash"
require_root
for tool in dpkg-buildpackage dpkg-deb readelf man gzip; do
    command -v "$tool" > /dev/null || fail "$tool is missing (scripts/setup installs it)"
done

deb=$("$VESPERA_SOURCE_DIR/scripts/package" "$WORK/pkg" | tail -n 1)
[ -f "$deb" ] || fail "no package: $deb"
version=$(dpkg-parsechangelog -l "$VESPERA_SOURCE_DIR/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "vespera_${version}_${arch}.deb" ] \
    || fail "package named $(basename "$deb")"
[ -f "$WORK/pkg/vespera_${version}_${arch}.changes" ] || fail "no .changes"

# Every file, with its mode and owner; directories only as the paths leading to them.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort > "$WORK/files"
sort > "$WORK/expected" <<'FILES'
-rwxr-xr-x root/root ./usr/sbin/vespera
-rwxr-xr-x root/root ./usr/bin/vespera-rehearse
-rw-r--r-- root/root ./etc/vespera/vespera.ini
-rw-r--r-- root/root ./lib/systemd/system/vespera.service
-rw-r--r-- root/root ./usr/share/man/man8/vespera.8.gz
-rw-r--r-- root/root ./usr/share/man/man1/vespera-rehearse.1.gz
-rw-r--r-- root/root ./usr/share/man/man5/vespera.ini.5.gz
-rw-r--r-- root/root ./usr/share/doc/vespera/copyright
-rw-r--r-- root/root ./usr/share/doc/vespera/vespera.rules.yml
-rw-r--r-- root/root ./usr/share/doc/vespera/vespera-dashboard.json
-rw-r--r-- root/root ./usr/share/doc/vespera/changelog.gz
FILES
diff -u "$WORK/expected" "$WORK/files" || fail "the package's files"
dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { print }' > "$WORK/odd_dirs"
[ ! -s "$WORK/odd_dirs" ] || fail "directories not 755: $(cat "$WORK/odd_dirs")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vespera ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Source)" = "" ] || [ "$(field Source)" = vespera ] || fail "Source: $(field Source)"
[[ "$(field Depends)" =~ (^|, )libc6\ \(\>=\ [0-9.]+\) ]] || fail "Depends: $(field Depends)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] && [[ "$(field Maintainer)" != *.invalid* ]] \
    || fail "Maintainer: $(field Maintainer)"
[ -n "$(field Description)" ] || fail "no Description"
installed=$(field Installed-Size)
[ "$installed" -gt 1000 ] || fail "Installed-Size: $installed KiB"

mkdir "$WORK/control" "$WORK/root"
dpkg-deb -e "$deb" "$WORK/control"
dpkg-deb -x "$deb" "$WORK/root"
[ "$(cat "$WORK/control/conffiles")" = /etc/vespera/vespera.ini ] \
    || fail "conffiles: $(cat "$WORK/control/conffiles")"
for script in postinst prerm postrm; do
    [ -x "$WORK/control/$script" ] || fail "$script missing or not executable"
    sh -n "$WORK/control/$script" || fail "$script does not parse"
    # The service manager is reached only through debhelper's helpers, which respect chroots,
    # image builds and the system's policy; none enables or starts the service.
    ! grep -v '^ *#' "$WORK/control/$script" | grep -Eq '(^|[^-])systemctl (enable|start|restart|stop|disable)' \
        || fail "$script calls systemctl to change the service"
done
grep -q 'deb-systemd-invoke stop vespera.service' "$WORK/control/prerm" \
    || fail "the removal does not stop the service"
! grep -q 'deb-systemd-helper.*disable' "$WORK/control/prerm" "$WORK/control/postrm" \
    || fail "a removal disables the service"
# An upgrade restarts a running service once its new files are in, and never leaves it stopped.
grep -q 'deb-systemd-invoke try-restart' "$WORK/control/postinst" \
    || fail "an upgrade does not restart the running service"
[ ! -e "$WORK/control/preinst" ] || ! grep -q 'deb-systemd-invoke stop' "$WORK/control/preinst" \
    || fail "an upgrade stops the service before it"
(cd "$WORK/root" && md5sum --quiet -c "$WORK/control/md5sums") || fail "md5sums do not match"

# Debian's hardening: full RELRO with immediate binding, fortified calls, no executable stack;
# the debug symbols in a package of their own, the programs stripped of them.
for program in usr/sbin/vespera usr/bin/vespera-rehearse; do
    elf=$WORK/root/$program
    dynamic=$(readelf -d "$elf")
    segments=$(readelf -lW "$elf")
    symbols=$(readelf --dyn-syms -W "$elf")
    sections=$(readelf -SW "$elf")
    grep -Eq 'BIND_NOW|FLAGS_1.*NOW' <<< "$dynamic" || fail "$program is not bound now"
    grep -q GNU_RELRO <<< "$segments" || fail "$program has no RELRO"
    ! grep GNU_STACK <<< "$segments" | grep -q RWE || fail "$program has an executable stack"
    grep -q '__[a-z_]*_chk' <<< "$symbols" || fail "$program is not fortified"
    ! grep -q '\.debug_info' <<< "$sections" || fail "$program keeps its debug symbols"
done
dbgsym=$WORK/pkg/vespera-dbgsym_${version}_${arch}.deb
[ -f "$dbgsym" ] || fail "no debug symbols package"
grep -q '/usr/lib/debug/.build-id/.*\.debug$' <<< "$(dpkg-deb -c "$dbgsym")" || fail "no debug files"

# The packaged unit is the one the packaged -Service writes for its executable: here it runs
# beside a registry directory of the test's own, which the unit then names among its paths.
cp "$WORK/root/usr/sbin/vespera" "$APP"
"$APP" -Service > "$WORK/service.out" 2>&1 \
    || fail "-Service ended with $?: $(cat "$WORK/service.out")"
packaged_unit=$WORK/root/lib/systemd/system/vespera.service
sed -e "s|^ExecStart=\"/usr/sbin/vespera\"$|ExecStart=\"$APP\"|" \
    -e "s|^ReadWritePaths=|ReadWritePaths=\"-$VESPERA_REGISTRY_DIR\" |" \
    "$packaged_unit" > "$WORK/packaged.service"
diff -u "$UNIT" "$WORK/packaged.service" || fail "the packaged unit differs from -Service's"
grep -qxF 'ExecStart="/usr/sbin/vespera"' "$packaged_unit" \
    || fail "the packaged unit does not run /usr/sbin/vespera"
for line in StateDirectory=vespera LogsDirectory=vespera ProtectSystem=strict; do
    grep -qx "$line" "$packaged_unit" || fail "the packaged unit lacks $line"
done

# The settings file names every key, each after a comment, and as shipped behaves as no file:
# the rehearsal of the same minutes gives the same lines (time stamps aside) with it as without.
ini=$WORK/root/etc/vespera/vespera.ini
for key in Logging ShutdownDay ShutdownTime ShudownRange ShutdownKind ShutdownTrigger StartTime \
           ';HostName00' ';ProcName00' CheckCycle WaitTime SocketTimeout ';ShutdownDays' \
           NoticeMinutes ';WakeTime'; do
    grep -B1 "^$key=" "$ini" | head -n 1 | grep -q '^;' || fail "$key is missing or has no comment"
done
printf "[Settings]\n" > "$WORK/none.ini"
rehearse_package() {
    "$WORK/root/usr/bin/vespera-rehearse" --start "2027-01-05 23:58" --speed 6000 --steps 4 \
        --ini "$1" 2> /dev/null | cut -c21-
}
rehearse_package "$ini" > "$WORK/shipped.out"
rehearse_package "$WORK/none.ini" > "$WORK/defaults.out"
grep -q 'ShutdownProc(2)' "$WORK/defaults.out" \
    || fail "the default schedule did not reach its shutdown"
diff -u "$WORK/defaults.out" "$WORK/shipped.out" || fail "the shipped settings are not the defaults"

# Manual pages: the installed page is the source page, and it renders without a warning.
for page in man8/vespera.8 man1/vespera-rehearse.1 man5/vespera.ini.5; do
    gz=$WORK/root/usr/share/man/$page.gz
    cmp <(gzip -dc "$gz") "$VESPERA_SOURCE_DIR/doc/man/${page#*/}" || fail "$page differs"
    name=$(basename "$page"); name=${name%.*}
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$gz" > "$WORK/page.txt" 2> "$WORK/page.err" \
        || fail "$page does not render"
    [ ! -s "$WORK/page.err" ] || fail "$page warns: $(cat "$WORK/page.err")"
    grep -A1 '^NAME' "$WORK/page.txt" | grep -Eq "^ *$name +- " \
        || fail "$page has no NAME line for $name"
done
echo "PASS"
