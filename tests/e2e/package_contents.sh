#!/usr/bin/env bash
# The Debian package built from this build: its files, owners and modes, its metadata and
# configuration file, maintainer scripts that parse, a unit identical to the one -Service writes,
# a settings file that behaves as the defaults, and manual pages that render without warnings.
source "$(dirname "$0")/lib/e2e.bash"
require_root
for tool in dpkg-deb dpkg-shlibdeps man gzip; do
    command -v "$tool" > /dev/null || fail "$tool is missing (scripts/setup installs it)"
done

deb=$("$VESPERA_SOURCE_DIR/scripts/package" --no-build "$VESPERA_BUILD_DIR" "$WORK/pkg" | tail -n 1)
[ -f "$deb" ] || fail "no package: $deb"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$VESPERA_BUILD_DIR/CMakeCache.txt")
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "vespera_${version}_${arch}.deb" ] \
    || fail "package named $(basename "$deb")"

# Every file, with its mode and owner; directories only as the paths leading to them.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort > "$WORK/files"
sort > "$WORK/expected" <<'FILES'
-rwxr-xr-x root/root ./opt/vespera/vespera
-rwxr-xr-x root/root ./opt/vespera/vespera-rehearse
-rw-r--r-- root/root ./opt/vespera/vespera.ini
-rw-r--r-- root/root ./lib/systemd/system/vespera.service
-rw-r--r-- root/root ./usr/share/man/man8/vespera.8.gz
-rw-r--r-- root/root ./usr/share/man/man1/vespera-rehearse.1.gz
-rw-r--r-- root/root ./usr/share/man/man5/vespera.ini.5.gz
-rw-r--r-- root/root ./usr/share/doc/vespera/copyright
-rw-r--r-- root/root ./usr/share/doc/vespera/vespera.rules.yml
-rw-r--r-- root/root ./usr/share/doc/vespera/vespera-dashboard.json
-rw-r--r-- root/root ./usr/share/doc/vespera/changelog.gz
-rw-r--r-- root/root ./usr/share/lintian/overrides/vespera
FILES
diff -u "$WORK/expected" "$WORK/files" || fail "the package's files"
dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { print }' > "$WORK/odd_dirs"
[ ! -s "$WORK/odd_dirs" ] || fail "directories not 755: $(cat "$WORK/odd_dirs")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vespera ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[[ "$(field Depends)" =~ (^|, )libc6\ \(\>=\ [0-9.]+\) ]] || fail "Depends: $(field Depends)"
[ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] || fail "no Maintainer or Description"
installed=$(field Installed-Size)
[ "$installed" -gt 1000 ] || fail "Installed-Size: $installed KiB"

mkdir "$WORK/control" "$WORK/root"
dpkg-deb -e "$deb" "$WORK/control"
dpkg-deb -x "$deb" "$WORK/root"
[ "$(cat "$WORK/control/conffiles")" = /opt/vespera/vespera.ini ] \
    || fail "conffiles: $(cat "$WORK/control/conffiles")"
for script in postinst prerm postrm; do
    [ -x "$WORK/control/$script" ] || fail "$script missing or not executable"
    sh -n "$WORK/control/$script" || fail "$script does not parse"
    # No script enables or starts the service: the administrator does.
    ! grep -v '^ *#' "$WORK/control/$script" \
        | grep -Eq 'systemctl( [-a-z]+)* (enable|start|restart) ' \
        || fail "$script enables or starts the service"
done
(cd "$WORK/root" && md5sum --quiet -c "$WORK/control/md5sums") || fail "md5sums do not match"

# The packaged unit is the one -Service writes for an executable at /opt/vespera/vespera.
"$APP" -Service > "$WORK/service.out" 2>&1 \
    || fail "-Service ended with $?: $(cat "$WORK/service.out")"
sed -e "s|\"/opt/vespera/vespera\"|\"$APP\"|" -e "s|\"/opt/vespera\"|\"$APP_DIR\"|" \
    -e "s|\"-/var/lib/vespera/registry\"|\"-$VESPERA_REGISTRY_DIR\"|" \
    "$WORK/root/lib/systemd/system/vespera.service" \
    > "$WORK/packaged.service"
diff -u "$UNIT" "$WORK/packaged.service" || fail "the packaged unit differs from -Service's"
grep -qxF 'ExecStart="/opt/vespera/vespera"' "$WORK/root/lib/systemd/system/vespera.service" \
    || fail "the packaged unit does not run /opt/vespera/vespera"

# The settings file names every key, each after a comment, and as shipped behaves as no file:
# the rehearsal of the same minutes gives the same lines (time stamps aside) with it as without.
ini=$WORK/root/opt/vespera/vespera.ini
for key in Logging ShutdownDay ShutdownTime ShudownRange ShutdownKind ShutdownTrigger StartTime \
           ';HostName00' ';ProcName00' CheckCycle WaitTime SocketTimeout ';ShutdownDays' \
           NoticeMinutes ';WakeTime'; do
    grep -B1 "^$key=" "$ini" | head -n 1 | grep -q '^;' || fail "$key is missing or has no comment"
done
printf "[Settings]\n" > "$WORK/none.ini"
rehearse_package() {
    "$WORK/root/opt/vespera/vespera-rehearse" --start "2027-01-05 23:58" --speed 6000 --steps 4 \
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
