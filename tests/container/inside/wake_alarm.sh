source /vespera.bash
name=$(cat /case)
# The dates below are those of the window's step: no run across midnight.
while [ "$(date +%H%M)" -ge 2350 ]; do sleep 10; done
# A wake alarm of the test's own at the RTC's place, writable here as the real one is.
mkdir -p /alarm
echo 0 > /alarm/wakealarm
mount -t tmpfs tmpfs /sys/class || fail "no tmpfs over /sys/class"
mkdir -p /sys/class/rtc/rtc0
touch /sys/class/rtc/rtc0/wakealarm
mount --bind /alarm/wakealarm /sys/class/rtc/rtc0/wakealarm || fail "no bind mount"
case $name in
    every_day)
        window_at_tick 1 "WakeTime=0700"
        if [ "$(date -d '+1 min' +%H%M)" -lt 0700 ]; then day=$(date +%F); else
            day=$(date -d tomorrow +%F); fi
        ;;
    listed_days)
        window_at_tick 1 "WakeTime=0700" "ShutdownDays=$(date -d '-4 days' +%a)-$(date +%a)"
        day=$(date -d '+3 days' +%F)
        ;;
esac
date -d "$day 07:00" +%s > /alarm/expected
grep -q ShutdownDays "$INI" && echo "NOTE: $(grep ShutdownDays "$INI")"
install_and_start
await_power_off
