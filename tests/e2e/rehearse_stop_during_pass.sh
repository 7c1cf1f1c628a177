#!/usr/bin/env bash
# A stop signal during a host pass ends the rehearsal at once, as the stop control ends the
# service: the pass over a silent client, 30 seconds long, is given up, no decision is written,
# and the run ends through its tear-down, long before the pass could have ended.
source "$(dirname "$0")/lib/e2e.bash"
require_root

write_evening "$WORK/vespera.ini"
sed -i 's/^SocketTimeout=.*/SocketTimeout=30000/' "$WORK/vespera.ini"
for signal in TERM INT; do
    # A network of its own whose loopback answers no echo request: the client is silent.
    unshare --net -- sh -c 'ip link set lo up &&
        sysctl -q -w net.ipv4.icmp_echo_ignore_all=1 && exec "$0" "$@"' \
        "$REHEARSE" --ini "$WORK/vespera.ini" --start "2026-12-22 22:57" --speed 3000 \
        --steps 10 > "$WORK/out" 2> "$WORK/err" &
    pid=$!
    BACKGROUND_PIDS+=("$pid")
    # The window opens at the third step, a fraction of a second in; its pass then waits.
    for _ in $(seq 100); do grep -q -F 'Mode=[-1→1]' "$WORK/out" && break; sleep 0.05; done
    grep -q -F 'Mode=[-1→1]' "$WORK/out" || fail "no first step"
    sleep 1
    kill -"$signal" "$pid"
    ended=no
    for _ in $(seq 100); do  # 5 seconds, a sixth of the pass
        if ! kill -0 "$pid" 2>/dev/null; then ended=yes; break; fi
        sleep 0.05
    done
    [ "$ended" = yes ] || fail "SIG$signal: the rehearsal still waits for its pass"
    wait "$pid" || fail "SIG$signal: exit status $?"
    [ "$(count_of 'All hosts power OFF!')" -eq 0 ] || fail "SIG$signal: a decision was written"
    [ "$(count_of 'ShutdownProc(')" -eq 0 ] || fail "SIG$signal: a shutdown"
    [ "$(count_of 'Mode=[1→')" -eq 0 ] || fail "SIG$signal: the step of the pass decided"
    expect_clean_end
done
expect_no_power_call
echo "ok"
