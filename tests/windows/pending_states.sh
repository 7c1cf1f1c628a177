# The service's pending states as Wine's service manager shows them (`sc query`): start pending
# and stop pending carry a wait hint and a check point that advances.
# Each pending state lasts milliseconds, so the service process is held stopped (SIGSTOP) and let
# run in slices, its status read between them. A state at its first check
# point is held for longer than the pending reporter waits, so that the reporter's next report is
# due before the state can end. Held this way the two threads race for the slices, so a start and
# stop in which a state went unseen, or ended before its next report, or a start that the manager
# gave up, is run again, at most eight times; a state seen with a check point but no wait hint
# fails at once.
# windows tests: alone (its slices race for the processors: it runs after the others, by itself)
source "$(dirname "$0")/wine_prefix.bash"

# A service process held in slices starts slowly.
give_services_time

# State, check point and wait hint as `sc query` shows them: "STOP_PENDING 0x1 0xbb8".
service_status() {
    wine_run sc query Vespera | tr -d '\r' \
        | awk '/STATE/ {s = $4} /CHECKPOINT/ {c = $3} /WAIT_HINT/ {w = $3} END {print s, c, w}'
}

# Lets the held process run in slices until it reports `final`; prints every status seen. While
# the manager still shows its own start pending (check point 0) the process is starting up and
# gets longer slices. The first three readings of the first check point hold the
# process for longer than the pending reporter waits (its thread may start a few slices late).
step_until() {
    local pid=$1 final=$2 i j slices status="" held=0 last="" same=0
    for ((i = 0; i < 400; i++)); do
        # A status that lasts gets more slices a reading, so that a slow machine still makes
        # progress: a new status (a check point advanced) starts again from one slice. The
        # manager's own pending (check point 0), the process starting up, gets slices of some
        # milliseconds: the moment between two signals is too short on an idle machine for
        # Wine's start-up to take a step.
        if [[ $status == "$last" ]]; then ((same++)) || true; else same=0 last=$status; fi
        slices=$((1 + same / 8))
        if [[ $status == *_PENDING\ 0x0\ * ]]; then
            run_slice "$pid" "$(printf '0.%03d' $((5 + same / 8)))"
        else
            for ((j = 0; j < slices; j++)); do
                kill -CONT "$pid" 2>/dev/null || true
                kill -STOP "$pid" 2>/dev/null || true
            done
        fi
        status=$(service_status)
        echo "$status"
        case $status in
            "$final "* | "STOPPED "*) break ;;  # reached, or a start that the manager gave up
            *_PENDING\ 0x1\ *) ((held++ < 3)) && sleep 1.2 ;;
        esac
    done
    kill -CONT "$pid" 2>/dev/null || true
}

# 0 when the statuses seen show `state` with a wait hint and a check point that advanced, 1 when
# they do not show that much of it; fails when the state was reported without a wait hint.
pending_shown() {
    local state=$1 seen=$2 first last nonzero='0x[0-9a-f]*[1-9a-f][0-9a-f]*'
    grep -q "^$state $nonzero 0x0\$" <<< "$seen" \
        && fail "$state reported without a wait hint: $(echo "$seen" | uniq -c)"
    first=$(echo "$seen" | awk -v s="$state" '$1 == s && $2 != "0x0" {print $2; exit}')
    last=$(echo "$seen" | awk -v s="$state" '$1 == s {c = $2} END {print c}')
    [ -n "$first" ] && [ $((last)) -gt $((first)) ]
}

status=0; wine_run "$EXE" -Service || status=$?
[ "$status" = 0 ] || fail "-Service ended with $status"
weekday=$(( ($(date +%w) + 3) % 7 ))  # a window three weekdays away: no shutdown falls due
write_ini Logging=1 "ShutdownDay=-$((weekday + 1))" ShutdownTime=2200 ShutdownTrigger=1

start_shown=false stop_shown=false
for ((attempt = 1; attempt <= 8; attempt++)); do
    wine_run net start Vespera >/dev/null &
    net_pid=$!
    pid=$(stop_service_at_birth)
    [ -n "$pid" ] || fail "the service process did not appear"
    seen_start=$(step_until "$pid" RUNNING)
    wait "$net_pid" || true
    pending_shown START_PENDING "$seen_start" && start_shown=true
    echo "attempt $attempt, start: $(echo "$seen_start" | uniq -c | tr -s ' \n' ' ')" >&2
    # A start held too long can be given up by the manager: then this attempt has no stop.
    for ((i = 0; i < 120; i++)); do
        case $(service_state) in RUNNING | STOPPED) break ;; esac
        sleep 0.25
    done
    [ "$(service_state)" = RUNNING ] || continue

    kill -STOP "$pid"
    wine_run net stop Vespera >/dev/null &
    net_pid=$!
    seen_stop=$(step_until "$pid" STOPPED)
    wait "$net_pid" || true
    pending_shown STOP_PENDING "$seen_stop" && stop_shown=true
    echo "attempt $attempt, stop: $(echo "$seen_stop" | uniq -c | tr -s ' \n' ' ')" >&2
    wait_state STOPPED 30
    $start_shown && $stop_shown && break
done
$start_shown \
    || fail "start pending not shown with an advancing check point: $(echo "$seen_start" | uniq -c)"
$stop_shown \
    || fail "stop pending not shown with an advancing check point: $(echo "$seen_stop" | uniq -c)"
# Running and stopped carry neither.
for state in RUNNING STOPPED; do
    printf '%s\n%s\n' "$seen_start" "$seen_stop" | grep "^$state " | grep -qv "^$state 0x0 0x0$" \
        && fail "$state reported with a check point or wait hint"
done
echo "pending states: ok (attempts: $attempt)"
