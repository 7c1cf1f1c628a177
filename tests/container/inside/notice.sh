source /inside.bash
name=$(cat /case)
log=/opt/vespera/vespera.log

# The window opens at the service's second tick: it starts at the minute of start + 60 s and
# lasts two minutes, and the start-up guard passes the first tick by. A start late in a minute
# could let the second tick miss it, so the start waits for a minute's first 50 seconds.
while [ "$(date +%S)" -ge 50 ]; do sleep 1; done
notice=2
[ "$name" = carried ] && notice=1
cat > /opt/vespera/vespera.ini <<INI
[Settings]
Logging=2
ShutdownTrigger=2
ShutdownKind=2
ShutdownTime=$(date -d '+60 sec' +%H%M)
ShudownRange=2
NoticeMinutes=$notice
ProcName00=busywork
INI
/opt/vespera/vespera -Service || fail "-Service ended with $?"
systemctl start vespera || fail "start failed"

wait_until 200 test -e /run/systemd/shutdown/scheduled \
    || fail "no shutdown was scheduled: $(cat $log)"
echo "NOTE: schedule: $(tr '\n' ' ' < /run/systemd/shutdown/scheduled)"
grep -q '^MODE=poweroff' /run/systemd/shutdown/scheduled || fail "not a power off"
grep -q -F 'にこのコンピューターの電源OFFを行います。取り消すには「shutdown -c」を実行してください。' $log \
    || fail "no announcement: $(cat $log)"

case $name in
    cancelled)
        shutdown -c || fail "shutdown -c ended with $?"
        wait_until 90 grep -q -F 'Notice --- cancelled by a user' $log \
            || fail "the cancel was not seen: $(cat $log)"
        grep -q -F 'Mode=[11→10]' $log || fail "no hold after the cancel"
        ;;
    in_use)
        # The listed program: a copy of sleep under a name of its own (the script's own waits
        # run sleep all the time).
        cp /bin/sleep /usr/local/bin/busywork
        /usr/local/bin/busywork 600 &
        wait_until 90 grep -q -F 'Notice --- cancelled: in use' $log \
            || fail "the program was not seen: $(cat $log)"
        # The cancel's line comes before the cancel itself; the step's mode line after it.
        wait_until 30 grep -q -F 'Mode=[11→2]' $log || fail "no return to the extension"
        [ ! -e /run/systemd/shutdown/scheduled ] || fail "the shutdown is still scheduled"
        ;;
    carried)
        sleep 600  # the container powers off under the script
        ;;
esac
systemctl stop vespera
echo PASS
