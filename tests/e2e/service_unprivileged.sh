#!/usr/bin/env bash
# As an unprivileged user, on root-owned registry and unit directories, both registration
# switches end with 5 (access denied) and show no message; nothing changes.
source "$(dirname "$0")/lib/e2e.bash"
require_root
command -v setpriv > /dev/null || fail "setpriv is missing (util-linux)"

"$APP" -RegServer > /dev/null 2>&1 || fail "-RegServer as root ended with $?"
chmod -R go-w "$VESPERA_REGISTRY_DIR" "$VESPERA_UNIT_DIR"
chmod -R go+rX "$VESPERA_REGISTRY_DIR" "$VESPERA_UNIT_DIR"
before=$(cd "$WORK" && find registry units | sort)

for switch in -RegServer -Service; do
    set +e
    timeout 20 setpriv --reuid=65534 --regid=65534 --clear-groups "$APP" "$switch" \
        > "$WORK/out" 2> "$WORK/err"
    code=$?
    set -e
    [ "$code" -eq 5 ] || fail "$switch ended with $code, expected 5; err: $(cat "$WORK/err")"
    [ ! -s "$WORK/err" ] || fail "$switch showed a message: $(cat "$WORK/err")"
    [ ! -s "$WORK/out" ] || fail "$switch wrote: $(cat "$WORK/out")"
done
after=$(cd "$WORK" && find registry units | sort)
[ "$before" = "$after" ] || fail "the registry or the units changed"
[ ! -e "$SYSTEMCTL_CALLS" ] || fail "systemctl was called: $(cat "$SYSTEMCTL_CALLS")"
echo "PASS"
