source /vespera.bash
# The container's own network: its loopback answers no ping.
echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all || fail "the container has no network of its own"
ping -c 1 -W 1 127.0.0.10 > /dev/null 2>&1 && fail "the loopback still answers"
hosts=()
for i in $(seq 0 49); do hosts+=("$(printf 'HostName%02d=127.0.0.%d' "$i" $((i + 10)))"); done
# The first tick starts a pass of thirty seconds over hosts that never answer.
no_window "ShutdownTrigger=3" "ShudownRange=1" "CheckCycle=1" "SocketTimeout=30000" "${hosts[@]}"
install_and_start
wait_for_log 20 'Message Loop --- Start' || fail "the loop did not start"
sleep 65
! grep -q 'LapTime=\[  1' "$LOG" || fail "the pass ended before the stop: $(tail -n 5 "$LOG")"
started=$(date +%s%N)
systemctl stop vespera
took=$((($(date +%s%N) - started) / 1000000))
echo "NOTE: systemctl stop during the pass took $took ms"
tail -n 1 "$LOG" | grep -q 'Vespera --- Terminate' || fail "no tear-down: $(tail -n 5 "$LOG")"
[ "$(unit_property vespera Result)" = success ] || fail "result $(unit_property vespera Result)"
[ "$took" -lt 1000 ] || fail "the stop took $took ms"
echo PASS
