# Helpers for the Vespera cases inside the container (sourced from /vespera.bash).
source /inside.bash
LOG=/opt/vespera/vespera.log
INI=/opt/vespera/vespera.ini

# Settings whose window opens in the minute of the service's tick N (N minutes from now, one
# minute long): ShudownRange=1 lets every step from the first decide, and the working day begins
# an hour after the window, so an extension runs on. Settings given come first, so they win
# over these (the first occurrence of a name counts). Called right before the service starts;
# waits first when the minute is nearly over.
window_at_tick() {
    local tick=$1 at start
    shift
    [ "$(date +%S | sed 's/^0//')" -lt 50 ] || sleep 12
    at=$(date -d "+$tick minutes" +%H%M | sed 's/^0*//')
    start=$(date -d "+$((tick + 60)) minutes" +%H%M | sed 's/^0*//')
    printf '%s\n' "[Settings]" "$@" "Logging=1" "ShutdownTrigger=1" "ShutdownKind=2" \
        "ShutdownDay=0" "ShutdownTime=${at:-0}" "ShudownRange=1" "StartTime=${start:-0}" \
        "CheckCycle=1" "WaitTime=0" > "$INI"
}

# Settings far from any window; settings given come first and win.
no_window() {
    printf '%s\n' "[Settings]" "$@" "Logging=1" "ShutdownDay=31" "ShutdownTime=300" \
        "ShutdownTrigger=1" > "$INI"
}

# The drop-in that allows the address families some probes need beyond the unit's own
# (AF_NETLINK for ListenPort and TrafficKBps, AF_PACKET for LinkProbe), as the manual page
# tells administrators to write it. Called before install_and_start, whose -Service reloads.
allow_families() {
    mkdir -p /etc/systemd/system/vespera.service.d
    printf '[Service]\nRestrictAddressFamilies=%s\n' "$*" \
        > /etc/systemd/system/vespera.service.d/families.conf
}

install_and_start() {
    /opt/vespera/vespera -Service || fail "-Service ended with $?"
    systemctl enable --now vespera || fail "enable --now failed: $(systemctl status vespera)"
}

# Waits up to $1 seconds for the log to hold $2 (a grep pattern) at least $3 times (default 1).
wait_for_log() {
    local seconds=$1 pattern=$2 times=${3:-1} i
    for ((i = 0; i < seconds; i++)); do
        [ "$(grep -c -- "$pattern" "$LOG" 2>/dev/null || true)" -ge "$times" ] && return 0
        sleep 1
    done
    return 1
}

# Waits for the power off that must come, without ending the script.
await_power_off() {
    sleep 600
    fail "no power off"
}

# True when the unit's property has the value (for wait_until).
property_is() { [ "$(systemctl show -P "$2" "$1")" = "$3" ]; }

# The hold cases: the window opens at the first tick (window_at_tick 1) while `holder` (a command
# line, started in the background) keeps the machine in use; it is released after a second step
# of the extension has seen it again, and the power off follows at the next step.
hold_until_released() {
    local seen=$1
    shift
    "$@" &
    local holder=$!
    install_and_start
    wait_for_log 100 'Mode=\[-1.*2\]' || fail "no extension: $(tail -n 20 "$LOG")"
    wait_for_log 80 "$seen" 2 \
        || fail "the extension did not see the holder again: $(tail -n 20 "$LOG")"
    grep -q 'ShutdownProc' "$LOG" && fail "powered off while held"
    wait_until 5 property_is vespera StatusText "延長中：未使用 0 分／待ち時間 0 分" \
        || fail "status $(unit_property vespera StatusText)"
    kill "$holder"
    wait "$holder" 2> /dev/null || true
    touch /released
    await_power_off
}
