# Boots a real systemd in a container of its own, for tests that need the real service manager,
# journal, logind and power switch. Source this file from a bash test script; it never boots
# anything on this machine's own root file system (a boot there would empty /tmp).
#
# Interface (each call works on the one container of the sourcing script, in $CT):
#   container_new                 fresh copy of the cached Debian root (scripts/systemd-root) in a
#                                 new directory $CT under /var/tmp; removed again at exit
#   container_put SRC DEST [MODE] copy the file SRC to DEST inside (mode default 0755)
#   container_write DEST [MODE]   standard input to DEST inside (mode default 0644)
#   container_test SCRIPT         SCRIPT becomes /test.sh, run by bash at boot by a unit of its
#                                 own after multi-user.target, with /inside.bash (helpers for the
#                                 script) beside it; its output goes to /test.out, its exit code
#                                 to /test.rc, then the unit powers the container off
#   container_boot LIMIT [OPTS]   boot it with systemd-nspawn (extra nspawn options OPTS, e.g.
#                                 --private-network), at most LIMIT seconds; returns nspawn's
#                                 exit code (0 after a power off inside, 124 at the limit)
#   container_rc                  the script's exit code, or "none" when it never finished (the
#                                 container went down under it)
#   container_out                 the script's output
#   container_journal [ARGS]      journalctl over the container's journal, e.g. -u vespera -o cat
#   container_fail TEXT           print FAIL: TEXT with the script's output and exit 1
# Paths inside are written as absolute paths ("/opt/vespera/vespera"). The variable
# VESPERA_BUILD_DIR names the build whose programs a test copies in (default build/release).
set -euo pipefail

CONTAINER_SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
: "${VESPERA_BUILD_DIR:=$CONTAINER_SOURCE_DIR/build/release}"
CT=""

container_cleanup() {
    [ -n "$CT" ] && [ -d "$CT" ] && rm -rf --one-file-system "$CT"
    CT=""
}
trap container_cleanup EXIT

container_fail() {
    echo "FAIL: $*" >&2
    if [ -n "$CT" ] && [ -f "$CT/test.out" ]; then
        echo "--- output of the script inside:" >&2
        cat "$CT/test.out" >&2
    fi
    exit 1
}

container_new() {
    local root
    [ "$(id -u)" -eq 0 ] || container_fail "booting a container needs root"
    command -v systemd-nspawn > /dev/null || container_fail "systemd-nspawn is missing"
    root=$("$CONTAINER_SOURCE_DIR/scripts/systemd-root")
    CT=$(mktemp -d /var/tmp/vespera-ct.XXXXXX)
    cp -a "$root/." "$CT/"
    # A machine id of its own: the boot is not a first boot, and the journal has its folder.
    od -An -N16 -tx1 /dev/urandom | tr -d ' \n' > "$CT/etc/machine-id"
    echo >> "$CT/etc/machine-id"
    mkdir -p "$CT/var/log/journal"
}

container_put() {
    local src=$1 dest=$2 mode=${3:-0755}
    mkdir -p "$CT$(dirname "$dest")"
    install -m "$mode" "$src" "$CT$dest"
}

container_write() {
    local dest=$1 mode=${2:-0644}
    mkdir -p "$CT$(dirname "$dest")"
    cat > "$CT$dest"
    chmod "$mode" "$CT$dest"
}

container_test() {
    container_put "$1" /test.sh 0755
    container_put "$CONTAINER_SOURCE_DIR/tests/container/inside.bash" /inside.bash 0644
    container_write /etc/systemd/system/vespera-test.service <<'UNIT'
[Unit]
Description=The test script
After=multi-user.target

[Service]
Type=oneshot
ExecStart=/bin/sh -c '/bin/bash /test.sh > /test.out 2>&1; echo $? > /test.rc.new; \
    mv /test.rc.new /test.rc'
ExecStartPost=/bin/systemctl poweroff --no-block --ignore-inhibitors
TimeoutStartSec=infinity

[Install]
WantedBy=multi-user.target
UNIT
    mkdir -p "$CT/etc/systemd/system/multi-user.target.wants"
    ln -sf ../vespera-test.service "$CT/etc/systemd/system/multi-user.target.wants/"
}

container_boot() {
    local limit=$1 rc=0
    shift
    timeout -k 10 "$limit" systemd-nspawn -D "$CT" --boot --register=no --keep-unit -q \
        --console=pipe "$@" < /dev/null > "$CT.console" 2>&1 || rc=$?
    mv "$CT.console" "$CT/console.out" 2>/dev/null || true
    return "$rc"
}

container_rc() {
    if [ -f "$CT/test.rc" ]; then cat "$CT/test.rc"; else echo none; fi
}

container_out() { cat "$CT/test.out" 2>/dev/null || true; }

container_journal() { journalctl -D "$CT/var/log/journal" --no-pager -q "$@"; }
