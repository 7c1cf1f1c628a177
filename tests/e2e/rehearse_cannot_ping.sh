#!/usr/bin/env bash
# A rehearsal run by a user who may open no ICMP socket (no raw-socket privilege, and a network
# whose ping_group_range admits no group): it says at its start that it cannot ping, and under
# both client triggers its host steps are held as in use, never a shutdown, while the client it
# cannot see may well be up. The settings check run so names it too.
source "$(dirname "$0")/lib/e2e.bash"
require_root
command -v setpriv > /dev/null || fail "setpriv is missing (util-linux)"

# A network of its own, whose ping_group_range is the kernel's default for a new one ("1 0": no
# group), entered as the unprivileged user nobody.
rehearse_prefix=(unshare --net -- sh -c 'ip link set lo up &&
    sysctl -q -w net.ipv4.ping_group_range="1 0" &&
    exec setpriv --reuid=65534 --regid=65534 --clear-groups -- "$0" "$@"')

for trigger in 2 3; do
    write_evening "$WORK/vespera.ini"
    sed -i "s/^ShutdownTrigger=.*/ShutdownTrigger=$trigger/" "$WORK/vespera.ini"
    chmod 644 "$WORK/vespera.ini"
    rehearse --ini "$WORK/vespera.ini" --start "2026-12-22 22:55" --speed 3000 --steps 20

    grep -q -F 'vespera-rehearse: this process cannot ping' "$WORK/err" \
        || fail "trigger $trigger: the start does not say that it cannot ping"
    [ "$(count_of 'Hosts not pinged (no ICMP socket): in use!')" -ge 3 ] \
        || fail "trigger $trigger: the host steps are not shown as held"
    [ "$(count_of 'Warning --- no ICMP socket could be opened')" -eq 1 ] \
        || fail "trigger $trigger: the reason is not said once"
    [ "$(count_of 'All hosts power OFF!')" -eq 0 ] || fail "trigger $trigger: clients called off"
    [ "$(count_of 'ShutdownProc(')" -eq 0 ] || fail "trigger $trigger: a shutdown"
    [ "$(count_of '→9]')" -eq 0 ] || fail "trigger $trigger: a shutdown decision"
    expect_between "trigger $trigger: the hold" "$(time_of 'Mode=[1→2]')" 2255 2302
    if grep -q -F 'would ask the system' "$WORK/err"; then
        fail "trigger $trigger: a shutdown was noted"
    fi
    expect_clean_end
done

cp "$WORK/vespera.ini" "$APP_DIR/vespera.ini"
chmod 644 "$APP_DIR/vespera.ini"
"${rehearse_prefix[@]}" "$APP" -Check > "$WORK/check" 2>&1 || true
grep -q -F 'Host probe: this process can open no ICMP socket' "$WORK/check" \
    || fail "-Check does not name it: $(cat "$WORK/check")"

# Where a socket opens neither says so: the same settings, run as root.
rehearse_prefix=(unshare --net -- sh -c 'ip link set lo up && exec "$0" "$@"')
rehearse --ini "$WORK/vespera.ini" --start "2026-12-22 22:55" --speed 3000 --steps 5
if grep -q -F 'cannot ping' "$WORK/err"; then fail "the note without need"; fi
"${rehearse_prefix[@]}" "$APP" -Check > "$WORK/check" 2>&1 || true
if grep -q -F 'Host probe:' "$WORK/check"; then fail "-Check names it without need"; fi
expect_no_power_call
echo "ok"
