#!/usr/bin/env bash
# The rehearsal asks for shutdown locks as the service does, through logind's list of
# inhibitors. A busctl first on PATH stands in for logind (no logind runs outside a container
# here), answering with a held lock, with none, or not at all: a held lock keeps the window from
# its shutdown, and the lock is named.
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

# answer: what the stand-in prints; held: whether the night is kept from its shutdown.
cases=(
    'a(ssssuu) 1 "shutdown:sleep" "backup" "nightly copy" "block" 0 4242|held'
    'a(ssssuu) 1 "shutdown" "editor" "unsaved" "delay" 1000 77|free'
    'a(ssssuu) 0|free'
)
for row in "${cases[@]}"; do
    answer=${row%|*} held=${row##*|}
    cat > "$WORK/bin/busctl" <<STANDIN
#!/bin/sh
echo "\$*" >> '$WORK/busctl.calls'
printf '%s\n' '$answer'
STANDIN
    chmod 755 "$WORK/bin/busctl"
    rm -f "$WORK/busctl.calls"
    rehearse --ini "$WORK/vespera.ini" --start "2026-12-22 22:55" --speed 3000 --steps 12

    [ -s "$WORK/busctl.calls" ] || fail "[$answer] the locks were not asked for"
    if [ "$held" = held ]; then
        grep -q -F '[backup] Shutdown locked! pid=4242 why=[nightly copy]' "$WORK/out" \
            || fail "[$answer] the lock is not named"
        [ "$(count_of 'ShutdownProc(')" -eq 0 ] || fail "[$answer] a shutdown under a lock"
        expect_between "[$answer] the extension" "$(time_of 'Mode=[1→2]')" 2300 2302
    else
        [ "$(count_of 'Shutdown locked!')" -eq 0 ] || fail "[$answer] a lock that holds nothing"
        expect_between "[$answer] the shutdown step" "$(time_of 'ShutdownProc(2)!!!')" 2300 2302
    fi
    expect_clean_end
done
expect_no_power_call
echo "ok"
