# A stop sent while the service is still starting, under Wine's service manager. The service
# process is held stopped (SIGSTOP) once its start pending shows in `sc query`, a stop is sent
# meanwhile, and the process is let run: the service must then either end (stop taken) or, the
# stop refused while no control is accepted, reach running and stop at the next `net stop`. It
# must never show running after stop pending, and never stay running after a stop.
# Which of the two a run shows is the manager's choice and the race of the threads; the fake
# queue of the unit tests (service_early_stop_test) plays each moment of the start-up alone.
# windows tests: alone (its slices race for the processors: it runs after the others, by itself)
source "$(dirname "$0")/wine_prefix.bash"

# A service process held in slices starts slowly.
give_services_time

# Nothing when the manager cannot be asked at that moment (sc fails while the process changes).
status_line() {
    { wine_run sc query Vespera || true; } | tr -d '\r' \
        | awk '/STATE/ {s = $4} /CHECKPOINT/ {c = $3} END {if (s != "") print s, c}'
}

status=0; wine_run "$EXE" -Service || status=$?
[ "$status" = 0 ] || fail "-Service ended with $status"
weekday=$(( ($(date +%w) + 3) % 7 ))  # a window three weekdays away: no shutdown falls due
write_ini Logging=2 "ShutdownDay=-$((weekday + 1))" ShutdownTime=2200 ShutdownTrigger=1

held=0
for ((attempt = 1; attempt <= 6 && held < 3; attempt++)); do
    wine_run net start Vespera >/dev/null &
    net_pid=$!
    pid=$(stop_service_at_birth)
    [ -n "$pid" ] || fail "the service process did not appear"
    # Slices until the service's own start pending report (a check point above 0) shows; a start
    # that got past it within one slice is stopped and tried again.
    state=
    for ((i = 0; i < 400; i++)); do
        run_slice "$pid" 0.002
        state=$(status_line)
        case $state in "START_PENDING 0x0" | "") ;; *) break ;; esac
    done
    if [[ $state != START_PENDING* || $state == "START_PENDING 0x0" ]]; then
        echo "attempt $attempt: not held, the start went on to \"$state\" after $i slices"
        kill -CONT "$pid" 2>/dev/null || true
        wait "$net_pid" || true
        wine_run net stop Vespera >/dev/null || true
        wait_state STOPPED 30
        continue
    fi
    echo "attempt $attempt: held in \"$state\" after $i slices"
    ((++held))
    wine_run sc stop Vespera >"$TEST_ROOT/sc-stop.txt" &
    stop_pid=$!
    sleep 0.5  # the control reaches the held process's dispatcher, or is refused
    seen=""
    for ((i = 0; i < 200; i++)); do
        kill -CONT "$pid" 2>/dev/null || true
        state=$(status_line)
        seen+="$state"$'\n'
        case $state in RUNNING* | STOPPED*) break ;; esac
        sleep 0.1
    done
    wait "$net_pid" || true
    wait "$stop_pid" || true
    echo "attempt $attempt: $(echo "$seen" | uniq -c | tr -s " \n" " ")"
    echo "$seen" | awk '$1 == "STOP_PENDING" {p = 1} p && $1 == "RUNNING" {bad = 1} END {exit !bad}' \
        && fail "running shown after stop pending: $(echo "$seen" | uniq -c)"
    if [ "$(service_state)" = RUNNING ]; then
        sleep 1
        [ "$(service_state)" = RUNNING ] || fail "the running service changed by itself"
        wine_run net stop Vespera >/dev/null || true
    fi
    wait_state STOPPED 30
    wait_log "Vespera --- Terminate" 10
    : > "$LOG_FILE"
done
[ "$held" -gt 0 ] || fail "no start was held in its start pending"
echo "stop while starting: ok (held starts: $held)"
