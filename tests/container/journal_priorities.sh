#!/usr/bin/env bash
# Under systemd every log line that passes the threshold also reaches the journal, with its
# level as the priority: debug (a step that stays), information, a warning (no logind to ask for
# shutdown locks, which then count as held) and an error (a ping to the broadcast address, which
# the system refuses); the machine stays on. The journal is read after the run.
source "$(dirname "$0")/vespera_case.bash"
vespera_case journal_priorities.sh
container_boot 400 || container_fail "the container did not end by itself (nspawn $?)"
[ "$(container_rc)" = 0 ] || container_fail "the script inside ended with $(container_rc)"
journal() { container_journal -u vespera -o cat -p "$1"; }
journal err..err | grep -q 'Error --- sendto(); function error! host=\[255.255.255.255\]' \
    || container_fail "no error entry: $(journal err..err)"
journal warning..warning | grep -q 'Warning --- shutdown locks cannot be read' \
    || container_fail "no warning entry: $(journal warning..warning)"
journal info..info | grep -q 'Vespera --- Start' || container_fail "no information entry"
journal info..info | grep -q 'Mode=\[1.2\]' \
    || container_fail "no step entry: $(journal info..info | tail)"
journal debug..debug | grep -q 'Mode=\[1\]' \
    || container_fail "no debug entry: $(journal debug..debug | tail)"
# Only the problems at -p warning.
! journal warning | grep -q 'Vespera --- Start' || container_fail "information at warning priority"
# The log file keeps every line as before.
vespera_log | grep -q -- '-ERR- .*sendto(); function error!' \
    || container_fail "the log lost its error line"
