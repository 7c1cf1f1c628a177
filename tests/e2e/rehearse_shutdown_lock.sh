#!/usr/bin/env bash
# The rehearsal asks for shutdown locks as the service does, through logind's list of
# inhibitors, on the system bus. A stand-in logind on a private bus takes logind's place (no
# logind runs outside a container here), holding a blocking lock, a delay lock or none; with no
# logind at all the locks cannot be read: a held lock keeps the window from its shutdown and is
# named, and locks that cannot be read count as held.
source "$(dirname "$0")/lib/e2e.bash"
# Locks are asked for only on a machine booted with systemd: the work directory stands for its
# runtime directory.
export VESPERA_SYSTEMD_RUNTIME=$WORK

cat > "$WORK/vespera.ini" <<'INI'
[Settings]
ShutdownTrigger=1
ShutdownKind=2
ShutdownTime=2300
ShudownRange=3
StartTime=800
INI

# locks: what the stand-in logind holds ("none": no logind on the bus; "-": no lock); held:
# whether the night is kept from its shutdown.
cases=(
    'shutdown:sleep|backup|nightly copy|block|4242=held'
    'shutdown|editor|unsaved|delay|77=free'
    '-=free'
    'none=unknown'
)
for row in "${cases[@]}"; do
    locks=${row%=*} held=${row##*=}
    rm -f "$WORK/bus"
    logind=
    if [ "$locks" = none ]; then
        export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$WORK/no-bus"
    else
        args=()
        [ "$locks" = - ] || args=("$locks")
        "$VESPERA_BUILD_DIR/vespera_fake_logind" "$WORK/bus" "${args[@]}" &
        logind=$!
        for _ in $(seq 100); do [ -s "$WORK/bus" ] && break; sleep 0.1; done
        [ -s "$WORK/bus" ] || fail "[$locks] the stand-in logind did not start"
        DBUS_SYSTEM_BUS_ADDRESS=$(cat "$WORK/bus")
        export DBUS_SYSTEM_BUS_ADDRESS
    fi
    rehearse --ini "$WORK/vespera.ini" --start "2026-12-22 22:55" --speed 3000 --steps 12
    [ -z "$logind" ] || { kill "$logind"; wait "$logind" || true; }

    if [ "$held" = held ]; then
        grep -q -F '[backup] Shutdown locked! pid=4242 why=[nightly copy]' "$WORK/out" \
            || fail "[$locks] the lock is not named"
        [ "$(count_of 'ShutdownProc(')" -eq 0 ] || fail "[$locks] a shutdown under a lock"
        expect_between "[$locks] the extension" "$(time_of 'Mode=[1→2]')" 2300 2302
    elif [ "$held" = unknown ]; then
        grep -q -F 'shutdown locks cannot be read; counted as held' "$WORK/out" \
            || fail "[$locks] no warning that the locks cannot be read"
        [ "$(count_of 'ShutdownProc(')" -eq 0 ] || fail "[$locks] a shutdown without the locks"
    else
        [ "$(count_of 'Shutdown locked!')" -eq 0 ] || fail "[$locks] a lock that holds nothing"
        expect_between "[$locks] the shutdown step" "$(time_of 'ShutdownProc(2)!!!')" 2300 2302
    fi
    expect_clean_end
done
expect_no_power_call
echo "ok"
