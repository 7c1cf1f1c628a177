#!/usr/bin/env bash
# As an unprivileged user, on root-owned registry and unit directories, both registration
# switches and -UnregServer end with 5 (access denied) and say why on standard error; nothing
# changes. On a machine where the registry directory does not exist yet (and may not be made),
# the registration ends the same way, not as a missing key.
source "$(dirname "$0")/lib/e2e.bash"
require_root
command -v setpriv > /dev/null || fail "setpriv is missing (util-linux)"

as_nobody() {  # the switch; sets code
    set +e
    timeout 20 setpriv --reuid=65534 --regid=65534 --clear-groups "$APP" "$1" \
        > "$WORK/out" 2> "$WORK/err"
    code=$?
    set -e
}

expect_denied() {  # $1: the switch, $2: the text that says why
    as_nobody "$1"
    [ "$code" -eq 5 ] || fail "$1 ended with $code, expected 5; err: $(cat "$WORK/err")"
    grep -qF "Vespera: $2" "$WORK/err" || fail "$1 did not say why: $(cat "$WORK/err")"
    [ ! -s "$WORK/out" ] || fail "$1 wrote: $(cat "$WORK/out")"
}

DENIED_REGISTER="管理者の権限がないため登録できません（エラー 5）"
DENIED_UNREGISTER="管理者の権限がないため登録を削除できません（エラー 5）"

# A fresh machine: no registry directory, its parent root's.
rmdir "$VESPERA_REGISTRY_DIR"
for switch in -RegServer -Service; do
    expect_denied "$switch" "$DENIED_REGISTER"
    [ ! -e "$VESPERA_REGISTRY_DIR" ] || fail "$switch made the registry directory"
done
mkdir "$VESPERA_REGISTRY_DIR"

"$APP" -Service > /dev/null 2>&1 || fail "-Service as root ended with $?"
chmod -R go-w "$VESPERA_REGISTRY_DIR" "$VESPERA_UNIT_DIR"
chmod -R go+rX "$VESPERA_REGISTRY_DIR" "$VESPERA_UNIT_DIR"
: > "$SYSTEMCTL_CALLS"
before=$(cd "$WORK" && find registry units | sort)

for switch in -RegServer -Service; do expect_denied "$switch" "$DENIED_REGISTER"; done
expect_denied -UnregServer "$DENIED_UNREGISTER"
after=$(cd "$WORK" && find registry units | sort)
[ "$before" = "$after" ] || fail "the registry or the units changed"
[ ! -s "$SYSTEMCTL_CALLS" ] || fail "systemctl was called: $(cat "$SYSTEMCTL_CALLS")"
echo "PASS"
