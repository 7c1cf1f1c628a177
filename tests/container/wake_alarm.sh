#!/usr/bin/env bash
# WakeTime under the installed unit: /sys stays read-only for the service but for the wake alarm,
# which it writes before its power off; the file is a bind mount of one that outlives the
# container, so what was written is read back here. One container per case:
#   every_day    ShutdownDay=0: the next 07:00
#   listed_days  a list of five days that ends today (Mon-Fri on a Friday): the next listed day,
#                three days on, skipping the two that are not listed
source "$(dirname "$0")/vespera_case.bash"

run_case() {
    local name=$1 code=0 written expected
    trap container_cleanup EXIT
    vespera_case wake_alarm.sh
    echo "$name" | container_write /case
    container_boot 300 || code=$?
    expect_powered_off_by_vespera "$code"
    written=$(cat "$CT/alarm/wakealarm")
    expected=$(cat "$CT/alarm/expected")
    [ "$written" = "$expected" ] || container_fail "$name: the alarm holds [$written]," \
        "not $expected ($(date -u -d "@$expected")): $(vespera_log | grep -i wake)"
    echo "$name: wake alarm $(date -u -d "@$written")"
    container_cleanup
}

pids=()
for name in every_day listed_days; do
    (run_case "$name") &
    pids+=("$!")
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit "$status"
