#!/usr/bin/env bash
# A stop during a host pass: a service run (NOTIFY_SOCKET set) probes 50 silent hosts with a
# time-out of a minute, in a network namespace of the test's own whose loopback answers no echo
# request. SIGTERM comes once the pass has sent its 50 requests (the namespace's ICMP counter
# shows them); the run must end at once through its tear-down, with no decision of the pass.
# The first pass comes with the first tick, a minute after the start: the test takes as long.
source "$(dirname "$0")/lib/e2e.bash"
require_root
command -v python3 > /dev/null || fail "python3 is missing"
command -v ip > /dev/null || skip "ip is missing"

NS="vsp-stoppass-$$"
ip netns add "$NS" || fail "no namespace"
trap 'ip netns del "$NS" 2>/dev/null || true; cleanup' EXIT
ip -n "$NS" link set lo up
ip netns exec "$NS" sysctl -q -w net.ipv4.icmp_echo_ignore_all=1

{
    printf '[Settings]\nLogging=2\nShutdownDay=31\nShutdownTime=300\nShutdownTrigger=3\n'
    printf 'CheckCycle=1\nShudownRange=1\nSocketTimeout=60000\n'
    for ((i = 0; i < 50; i++)); do printf 'HostName%02d=127.0.0.%d\n' "$i" $((i + 2)); done
} > "$APP_DIR/vespera.ini"
"$APP" -Service > /dev/null 2>&1 || fail "-Service ended with $?"

start_notify_listener 150 120

# The namespace's count of echo requests sent.
out_echos() {
    ip netns exec "$NS" awk '/^Icmp:/ {
        if (!n) { for (i = 1; i <= NF; i++) if ($i == "OutEchos") c = i; n = 1 } else print $c
    }' /proc/net/snmp
}

NOTIFY_SOCKET="$SOCKET" ip netns exec "$NS" "$APP" > "$WORK/out" 2> "$WORK/err" &
service=$!
BACKGROUND_PIDS+=($service)
( sleep 140; kill -KILL "$service" ) > /dev/null 2>&1 &
BACKGROUND_PIDS+=($!)
wait_for_text "$DATAGRAMS" 20 "READY=1" || fail "no READY=1; err: $(cat "$WORK/err")"
before=$(out_echos)
for ((i = 0; i < 900; i++)); do
    [ $(($(out_echos) - before)) -ge 50 ] && break
    sleep 0.1
done
[ $(($(out_echos) - before)) -ge 50 ] || fail "the pass did not send its 50 requests"

start=$(date +%s%N)
kill -TERM "$service"
set +e
wait "$service"
code=$?
set -e
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
echo "the run ended ${elapsed_ms} ms after SIGTERM"
[ "$code" -eq 0 ] || fail "exit code $code after SIGTERM; err: $(cat "$WORK/err")"
# Generous for a loaded machine; the pass itself would have lasted a minute.
[ "$elapsed_ms" -lt 5000 ] || fail "the run took ${elapsed_ms} ms to end"

LOG="$APP_DIR/vespera.log"
handler=$(grep -n 'Handler action --- SERVICE_CONTROL_STOP' "$LOG" | cut -d: -f1)
loop_end=$(grep -n 'Message Loop --- End' "$LOG" | cut -d: -f1)
terminate=$(grep -n 'Vespera --- Terminate' "$LOG" | cut -d: -f1)
[ -n "$handler" ] && [ -n "$loop_end" ] && [ -n "$terminate" ] \
    || fail "tear-down lines missing: $(cat "$LOG")"
[ "$handler" -lt "$loop_end" ] && [ "$loop_end" -lt "$terminate" ] \
    || fail "log lines out of order: $(cat "$LOG")"
! grep -q 'All hosts power OFF!' "$LOG" \
    || fail "the abandoned pass logged a decision: $(cat "$LOG")"
grep -qx "STOPPING=1" "$DATAGRAMS" || fail "no STOPPING=1"
echo "PASS"
