#!/usr/bin/env bash
# ShutdownDays=Mon-Fri over a week of evenings: the shutdown comes on the five working days only,
# the schedule names them, and one evening with a notice and a wake time shows both.
source "$(dirname "$0")/lib/e2e.bash"

cat > "$WORK/vespera.ini" <<'INI'
[Settings]
ShutdownTrigger=1
ShutdownKind=2
ShutdownDays=Mon-Fri
ShutdownTime=2300
ShudownRange=3
StartTime=800
INI
# The week of Sunday 2026-12-20 to Saturday the 26th, each evening its own rehearsal.
for day in 20 21 22 23 24 25 26; do
    timeout 60 "$REHEARSE" --ini "$WORK/vespera.ini" --start "2026-12-$day 22:55" \
        --speed 3000 --steps 12 > "$WORK/out.$day" 2> "$WORK/err.$day" &
done
wait
shut=()
for day in 20 21 22 23 24 25 26; do
    grep -q -F 'ShutdownProc(2)!!!' "$WORK/out.$day" && shut+=("$day")
done
[ "${shut[*]}" = "21 22 23 24 25" ] || fail "shut down on the evenings of: ${shut[*]}"
grep -q -F 'schedule: 平日 23:00 時刻指定型シャットダウン（電源OFF）を行います。' "$WORK/err.20" \
    || fail "the schedule does not name the working days: $(cat "$WORK/err.20")"
grep -q -F '     ShutdownDays=[Mon-Fri]' "$WORK/out.20" || fail "no settings line for the list"

# A notice of three minutes and a wake time: announced, ended, and the alarm for the morning.
printf 'NoticeMinutes=3\nWakeTime=0700\n' >> "$WORK/vespera.ini"
rehearse --ini "$WORK/vespera.ini" --start "2026-12-22 22:55" --speed 3000 --steps 16
grep -q -F 'Notice --- 3 min: 23:03 にこのコンピューターの電源OFFを行います。' "$WORK/out" \
    || fail "no announcement"
expect_between "the notice's end" "$(time_of 'Notice --- end: the system shuts down')" 2303 2304
grep -q -F 'WakeAlarm --- 2026.12.23 07:00' "$WORK/out" || fail "no wake alarm line"
grep -q -F 'would set the wake alarm for 2026.12.23 07:00' "$WORK/err" || fail "no wake note"
grep -q -F 'would ask the system: logind ScheduleShutdown in 3 min' "$WORK/err" || fail "no notice note"
expect_no_power_call
expect_clean_end
echo "ok"
